#pragma once
#include <cstddef>

namespace zk {

// Maps the pages of memory the caller is about to fill all in one call: touched one by
// one, each fresh page costs a fault of its own. A hint only: where the system has no
// such call, or refuses it, the pages come as they are touched.
void PopulateForWriting(void* data, std::size_t size);

} // namespace zk
