// CFStream: joins the part files of finished range jobs into their final
// files on its own merge thread, and reads the head of a small text file for
// the installer progress monitor. The file utilities of the context are
// reachable through it as static operations (CFStream::RemoveFile, ...).
//
// The orchestrator merges with the CSingleton instance; the progress monitor
// reads with an instance of its own. StartMerge may be called from any
// thread, one merge at a time per instance; the reading operations belong to
// one thread. The destructor joins the merge thread.
#pragma once

#include <boost/function.hpp>
#include <cstddef>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "context/FileUtil.h"
#include "platform/FileOps.h"

class CFStream : public CFileUtil {
public:
    // Receives, for each final file completed, its path and its last part.
    using MergeDoneFn = boost::function<void(const std::map<std::wstring, std::wstring>&)>;

    CFStream() = default;
    ~CFStream();
    CFStream(const CFStream&) = delete;
    CFStream& operator=(const CFStream&) = delete;

    // parts: final path -> part path, one entry per job, the parts of one
    // final file in range order. Joins an earlier merge, then merges on the
    // merge thread and calls done there. Always true.
    //  - one part: the part is renamed to the final path (replacing a file);
    //  - several parts: they are appended in order to the final file and
    //    deleted (the first part becomes the start of the final file).
    // A final file that cannot be completed (a part missing or unreadable,
    // the disk full) is removed and the merge ends early: done then gets the
    // final files completed so far, and the remaining parts stay on disk.
    bool StartMerge(const std::multimap<std::wstring, std::wstring>& parts,
                    const MergeDoneFn& done);

    // Closes an open file, then opens path (a Windows path in UTF-8) for
    // reading, sharing it with the writer. True when open.
    bool Open(const std::string& path);
    // 0 when nothing is open; else reads up to 128 bytes from the start of
    // the file into text (cut at the first zero byte) and returns the count
    // of bytes read.
    size_t ReadHead(std::string& text);
    bool Close();
    bool IsOpen();

private:
    void MergeThread();
    bool MergeGroup(const std::wstring& target, const std::vector<std::wstring>& parts);

    std::wstring m_strTarget;  // merge thread only
    std::multimap<std::wstring, std::wstring> m_mapParts;
    std::thread m_thread;
    MergeDoneFn m_fnDone;
    platform::CFile m_file;  // the file of the reading operations
};
