// The profile reader's answers copied into strings, as the tests compare them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imd/profile_data.h"

// The value of a key (ProfileData::FindValue) as a string; `found` is false where there is none.
inline std::string GetValue(const mapweld::ProfileData& data, std::string_view section,
                            std::string_view key, bool* found = nullptr) {
    const std::optional<std::string_view> value = data.FindValue(section, key);
    if (found) *found = value.has_value();
    return value ? std::string(*value) : std::string();
}

// The key names of a section (ProfileData::ForEachKeyName), in file order.
inline std::vector<std::string> GetKeyNames(const mapweld::ProfileData& data,
                                            std::string_view section) {
    std::vector<std::string> names;
    data.ForEachKeyName(section, [&names](std::string_view name) {
        names.emplace_back(name);
        return true;
    });
    return names;
}
