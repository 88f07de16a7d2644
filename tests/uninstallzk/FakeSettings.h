#pragma once
#include "uninstallzk/ProductSettings.h"

#include <map>
#include <set>

namespace zk::test {

// Product settings as a map of full key names.
class TFakeSettings final : public IProductSettings {
public:
    std::optional<std::string> Value(const std::string& key) override {
        const auto value = Values.find(key);
        if (value == Values.end()) return std::nullopt;
        return value->second;
    }
    void SetValue(const std::string& key, const std::string& value) override { Values[key] = value; }
    bool HasGroup(const std::string& group) override {
        for (const auto& [key, value] : Values)
            if (key.starts_with(group + '/')) return true;
        return false;
    }
    std::vector<std::string> ChildGroups(const std::string& group) override {
        const std::string prefix = group.empty() ? group : group + '/';
        std::set<std::string> groups;
        for (const auto& [key, value] : Values) {
            if (!key.starts_with(prefix)) continue;
            const std::string rest = key.substr(prefix.size());
            if (const auto slash = rest.find('/'); slash != std::string::npos) groups.insert(rest.substr(0, slash));
        }
        return {groups.begin(), groups.end()};
    }
    void RemoveGroup(const std::string& group) override {
        std::erase_if(Values, [&](const auto& entry) {
            return group.empty() || entry.first == group || entry.first.starts_with(group + '/');
        });
    }

    std::map<std::string, std::string> Values;
};

} // namespace zk::test
