#pragma once
#include <cstddef>

namespace zk {

// Maps the pages of memory the caller is about to fill all in one call: touched one by
// one, each fresh page costs a fault of its own. A hint only: where the system has no
// such call, or refuses it, the pages come as they are touched.
void PopulateForWriting(void* data, std::size_t size);

// Room for Count items in Items (a vector or a string), the memory past the present
// ones mapped in one call.
template <class Container>
void ReserveFresh(Container& items, std::size_t count) {
    items.reserve(count);
    if (count > items.size())
        PopulateForWriting(items.data() + items.size(), (count - items.size()) * sizeof(*items.data()));
}

// Items grows to Count items (the new ones value-initialised) in memory mapped in one call.
template <class Container>
void ResizeFresh(Container& items, std::size_t count) {
    ReserveFresh(items, count);
    items.resize(count);
}

// Items becomes Count copies of Value in memory mapped in one call.
template <class Container, class T>
void AssignFresh(Container& items, std::size_t count, const T& value) {
    items.clear();
    ReserveFresh(items, count);
    items.assign(count, value);
}

} // namespace zk
