/*
 * Joins the part files of finished range jobs into their final files on a merge thread of its own,
 * and reads the head of a file for a separate reader. StartMerge joins any earlier merge, stores
 * the part map and the done function, then starts MergeThread. MergeThread has MergeGroup finalize
 * one target at a time through its partial file and stops at the first failure, which
 * GetMergeFailure returns under a mutex. Open, ReadHead and Close use only m_file.
 */
#include "engine/FStream.h"

#include <cstring>

#include "context/InstallPublic.h"
#include "engine/FileName.h"
#include "engine/Manifest.h"
#include "engine/PartialFile.h"
#include "platform/Log.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"

namespace {

// Buffer size for ReadHead, which always reads from offset 0.
constexpr size_t HEAD_BYTES = 128;

void LogMerge(const std::wstring& strTarget, const std::string& strText) {
    platform::LogF("merge", "%s: %s", platform::ToUtf8(strTarget).c_str(), strText.c_str());
}

}  // namespace

CFStream::~CFStream() {
    if (m_thread.joinable()) m_thread.join();
}

bool CFStream::StartMerge(const std::multimap<std::wstring, std::wstring>& parts,
                          const MergeDoneFn& done) {
    // The earlier merge still reads the fields: let it end first.
    if (m_thread.joinable()) m_thread.join();
    m_mapParts = parts;
    m_fnDone = done;
    m_thread = std::thread(&CFStream::MergeThread, this);
    return true;
}

void CFStream::MergeThread() {
    {
        std::lock_guard<std::mutex> lock(m_mtxFailure);
        // Cleared so that a failure from an earlier merge is not reported for this one.
        m_mergeFailure = {};
    }
    std::map<std::wstring, std::wstring> result;
    // equal_range takes every part of one target at once, and the iterator then skips past the
    // whole group; keys A, A, B give two passes.
    for (auto it = m_mapParts.begin(); it != m_mapParts.end();) {
        auto range = m_mapParts.equal_range(it->first);
        m_strTarget = it->first;
        std::vector<std::wstring> parts;
        for (auto p = range.first; p != range.second; ++p) parts.push_back(p->second);
        it = range.second;
        // The first failed target ends the walk, and later targets are never tried.
        if (!MergeGroup(m_strTarget, parts)) break;
        result[m_strTarget] = parts.back();
    }
    MergeDoneFn fnDone;
    // The swap empties m_fnDone, so done runs only once per StartMerge.
    fnDone.swap(m_fnDone);
    if (fnDone) fnDone(result);
}

bool CFStream::MergeGroup(const std::wstring& target, const std::vector<std::wstring>& parts) {
    std::shared_ptr<CPartialFile> file = CPartialFile::ForTarget(target);
    _tagFailure failure;
    bool bOk = false;
    for (const std::wstring& part : parts) {
        // Any part that is not the working file records a Host failure, which skips Finalize.
        if (part != file->GetWorkingPath()) {
            failure.nKind = E_FAILURE_KIND::Host;
            failure.nCurlCode = platform::TRANSFER_PARTIAL_FILE;
            failure.strDetail = "not the working file of the target: " + platform::ToUtf8(part);
        }
    }
    if (failure.nKind == E_FAILURE_KIND::None) {
        // The join is a rename: the ranges were written in place.
        const std::wstring strName = FileNameOfPath(target);
        const int64_t nTime = CSingleton<CInstallPublic>::GetInstance()->GetRemoteFileTime(strName);
        bOk = file->Finalize(nTime, GetExpectedSha256(strName), failure);
    }
    if (!bOk) {
        LogMerge(target, std::string("failed (") + FailureKindName(failure.nKind) +
                             "): " + failure.strDetail);
        std::lock_guard<std::mutex> lock(m_mtxFailure);
        m_mergeFailure = failure;
        return false;
    }
    LogMerge(target, "complete");
    return true;
}

_tagFailure CFStream::GetMergeFailure() const {
    std::lock_guard<std::mutex> lock(m_mtxFailure);
    return m_mergeFailure;
}

bool CFStream::Open(const std::string& path) {
    Close();
    return !m_file.OpenForRead(platform::FromUtf8(path));
}

size_t CFStream::ReadHead(std::string& text) {
    if (!m_file.IsOpen()) return 0;
    char buffer[HEAD_BYTES];
    size_t nRead = 0;
    // A failed read counts as zero bytes, so text ends up empty.
    if (m_file.ReadAt(0, buffer, sizeof(buffer), nRead)) nRead = 0;
    text.assign(buffer, strnlen(buffer, nRead));
    return nRead;
}

bool CFStream::Close() {
    if (!m_file.IsOpen()) return false;
    m_file.Close();
    return true;
}

bool CFStream::IsOpen() { return m_file.IsOpen(); }
