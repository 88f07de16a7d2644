#pragma once
#include <optional>
#include <string>
#include <vector>

namespace zk {

// The product's settings ("Software\Zentrik"): groups stand for registry keys, keys inside
// them for values; names are joined with '/'.
class IProductSettings {
public:
    virtual ~IProductSettings() = default;
    virtual std::optional<std::string> Value(const std::string& key) = 0;
    virtual void SetValue(const std::string& key, const std::string& value) = 0;
    // True when the group holds a value or a subgroup.
    virtual bool HasGroup(const std::string& group) = 0;
    // The direct subgroups of Group; of the whole product for an empty name.
    virtual std::vector<std::string> ChildGroups(const std::string& group) = 0;
    // Removes the group with everything in it, or the single value of that name; an empty name
    // removes what is left of the product.
    virtual void RemoveGroup(const std::string& group) = 0;
};

inline constexpr char kVersionsGroup[] = "Versions";
inline constexpr char kUninstallValue[] = "Versions/Uninstall";
inline constexpr char kDestinationFolder[] = "Destination folder";
inline constexpr char kStartMenuFolder[] = "Start menu folder";

} // namespace zk
