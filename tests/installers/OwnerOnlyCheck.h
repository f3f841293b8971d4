// Whether a folder is open to this user alone: Linux, a folder of this user
// with mode 0700; Windows, an access list that allows this user and nobody
// but the system. The reason when not.
#pragma once

#include <filesystem>
#include <string>

namespace rwtest {

bool IsFolderOnlyForThisUser(const std::filesystem::path& folder, std::string& strWhy);

}  // namespace rwtest
