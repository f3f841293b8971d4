// CFStream: finishes the downloads of finished range jobs on its own merge
// thread (the ranges are written in place, so the join is a check of the
// progress record, an optional SHA-256 check, a flush and a rename of the
// working file to the final name), and reads the head of a small text file
// for the installer progress monitor. The file utilities of the context are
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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "context/FileUtil.h"
#include "engine/AttemptOutcome.h"
#include "platform/FileOps.h"

class CFStream : public CFileUtil {
public:
    // Receives, for each final file completed, its path and its last part.
    using MergeDoneFn = boost::function<void(const std::map<std::wstring, std::wstring>&)>;

    CFStream() = default;
    ~CFStream();
    CFStream(const CFStream&) = delete;
    CFStream& operator=(const CFStream&) = delete;

    // parts: final path -> the job's part path (the working file of the
    // final path), one entry per job. Joins an earlier merge, then finishes
    // the files on the merge thread and calls done there. Always true.
    // A file that cannot be completed (a range missing, a SHA-256 that
    // differs, the disk failing) never appears under its final name and the
    // merge ends early: done then gets the final files completed so far, and
    // GetMergeFailure says why.
    //
    // Every file is stamped with the host's time before it gets its name,
    // so a later run recognises a complete file (IsDownloadReusable).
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

    // Why the last merge ended early (kind None when it did not).
    _tagFailure GetMergeFailure() const;

private:
    void MergeThread();
    bool MergeGroup(const std::wstring& target, const std::vector<std::wstring>& parts);

    std::wstring m_strTarget;  // merge thread only
    std::multimap<std::wstring, std::wstring> m_mapParts;
    std::thread m_thread;
    MergeDoneFn m_fnDone;
    platform::CFile m_file;  // the file of the reading operations
    mutable std::mutex m_mtxFailure;
    _tagFailure m_mergeFailure;  // guarded by m_mtxFailure
};
