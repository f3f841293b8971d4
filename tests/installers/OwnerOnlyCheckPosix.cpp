/*
 * Judges by stat whether a folder belongs to this user alone; each failed test sets strWhy and
 * returns false.
 */
#include "tests/installers/OwnerOnlyCheck.h"

#include <sys/stat.h>
#include <unistd.h>

namespace rwtest {

bool IsFolderOnlyForThisUser(const std::filesystem::path& folder, std::string& strWhy) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return strWhy = "missing", false;
    if (!S_ISDIR(st.st_mode)) return strWhy = "not a folder", false;
    // Masking with 0777 ignores the setgid and sticky bits, so only the owner, group and other
    // bits must read exactly 0700; 0755 fails here.
    if ((st.st_mode & 0777) != 0700) return strWhy = "mode is not 0700", false;
    if (st.st_uid != geteuid()) return strWhy = "owned by someone else", false;
    return true;
}

}  // namespace rwtest
