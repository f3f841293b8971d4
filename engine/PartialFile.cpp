// CPartialFile
//   [SECTION] Instances
//   [SECTION] Record
//   [SECTION] Preparing and writing
//   [SECTION] Changes and the end
#include "engine/PartialFile.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/FileName.h"
#include "platform/Log.h"
#include "platform/Sha256.h"
#include "platform/Utf8.h"

namespace {

// LoadRecord accepts a record only when its first line equals this text exactly; any other first
// line leaves the instance with no record loaded.
constexpr const char* RECORD_MAGIC = "reelwright-download-record 1";

// Keeps everything up to and including the last separator of either kind, so L"C:\\dl\\a.mp4"
// gives L"C:\\dl\\"; a bare name without a separator gives an empty folder.
std::wstring FolderOf(const std::wstring& strPath) {
    size_t nSep = strPath.find_last_of(L"\\/");
    return nSep == std::wstring::npos ? std::wstring() : strPath.substr(0, nSep + 1);
}

std::string LowerHex(const std::string& strText);

}  // namespace

// Reads the file in 1 MiB chunks at explicit offsets until a read returns zero bytes; an open,
// read or hash-update error returns an empty string, which Finalize then reports as a mismatch
// against a non-empty expected hash.
std::string Sha256OfFile(const std::wstring& strPath) {
    platform::CFile file;
    // A CFileError that tests true is an error, here and in every test of one below.
    if (file.OpenForRead(strPath)) return {};
    platform::CSha256 digest;
    std::vector<char> buffer(1u << 20);
    uint64_t nOffset = 0;
    for (;;) {
        size_t nRead = 0;
        if (file.ReadAt(nOffset, buffer.data(), buffer.size(), nRead)) return {};
        if (nRead == 0) break;
        if (!digest.Update(buffer.data(), nRead)) return {};
        nOffset += nRead;
    }
    return digest.Finish();
}

namespace {

// Folds only 'A' to 'F', the letters a hex digest can hold, so "AB12" becomes "ab12"; every other
// character is copied unchanged.
std::string LowerHex(const std::string& strText) {
    std::string strOut;
    for (char c : strText) strOut += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return strOut;
}

}  // namespace

// [SECTION] Instances

std::shared_ptr<CPartialFile> CPartialFile::ForTarget(const std::wstring& strTarget) {
    static std::mutex s_mtx;
    // Holds weak pointers, so an instance lives only while some job holds its shared_ptr; the next
    // call for that path then builds a new one and rereads the record.
    static std::map<std::wstring, std::weak_ptr<CPartialFile>> s_mapFiles;  // guarded by s_mtx
    std::lock_guard<std::mutex> lock(s_mtx);
    // operator[] inserts an empty weak_ptr for a path not yet seen; locking an empty or expired
    // slot gives null, which leads to a new instance.
    std::weak_ptr<CPartialFile>& slot = s_mapFiles[strTarget];
    std::shared_ptr<CPartialFile> file = slot.lock();
    if (!file) {
        file.reset(new CPartialFile(strTarget));
        slot = file;
    }
    // Forget targets whose jobs are all gone.
    for (auto it = s_mapFiles.begin(); it != s_mapFiles.end();)
        it = it->second.expired() ? s_mapFiles.erase(it) : std::next(it);
    // The sweep above runs on every call, but it cannot erase this target's slot, because the
    // returned pointer keeps it alive.
    return file;
}

CPartialFile::CPartialFile(const std::wstring& strTarget)
    : m_strTarget(strTarget),
      m_strWorking(strTarget + L".rwpart"),
      m_strRecord(strTarget + L".rwrec") {
    // LoadRecord fills members guarded by m_mtx.
    std::lock_guard<std::mutex> lock(m_mtx);
    LoadRecord();
}

uint64_t CPartialFile::GetSize() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nSize;
}

std::string CPartialFile::GetValidator() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_strValidator;
}

// [SECTION] Record
//
// A text file:
//   reelwright-download-record 1
//   url <URL>
//   size <bytes>
//   validator <ETag or Last-Modified, may be empty>
//   range <first byte> <length> <stored bytes>     (one line per range)

void CPartialFile::LoadRecord() {
    platform::CFile file;
    // With no record file, m_bRecordLoaded stays false and the first Prepare starts from nothing.
    if (file.OpenForRead(m_strRecord)) return;
    std::string strText;
    char buffer[4096];
    // Stops once about 1 MiB has been read (at most one 4 KiB buffer more), or at a read error or
    // the end of the file.
    for (uint64_t nOffset = 0; strText.size() < (1u << 20);) {
        size_t nRead = 0;
        if (file.ReadAt(nOffset, buffer, sizeof(buffer), nRead) || nRead == 0) break;
        strText.append(buffer, nRead);
        nOffset += nRead;
    }
    std::istringstream in(strText);
    std::string strLine;
    if (!std::getline(in, strLine) || strLine != RECORD_MAGIC) return;
    std::string strUrl, strValidator;
    uint64_t nSize = 0;
    std::map<uint64_t, _tagRange> ranges;
    while (std::getline(in, strLine)) {
        // rfind(prefix, 0) == 0 tests for the prefix; lines with unknown prefixes are skipped.
        if (strLine.rfind("url ", 0) == 0) {
            strUrl = strLine.substr(4);
        } else if (strLine.rfind("size ", 0) == 0) {
            // Text that is not a number gives 0, and a size of 0 makes the check below reject the
            // record.
            nSize = std::strtoull(strLine.c_str() + 5, nullptr, 10);
        } else if (strLine.rfind("validator ", 0) == 0) {
            strValidator = strLine.substr(10);
        } else if (strLine.rfind("range ", 0) == 0) {
            unsigned long long nFirst = 0, nLength = 0, nDone = 0;
            // Checked without a sum that could wrap around.
            if (std::sscanf(strLine.c_str() + 6, "%llu %llu %llu", &nFirst, &nLength, &nDone) !=
                    3 ||
                nDone > nLength || nFirst > nSize || nLength > nSize - nFirst)
                return;
            _tagRange range;
            range.nLength = nLength;
            // These bytes are already in the record and were written out by the earlier run, so
            // saved and queued start equal to done.
            range.nDone = range.nSaved = range.nQueued = nDone;
            // A second line with the same first byte replaces the earlier one.
            ranges[nFirst] = range;
        }
    }
    // The data must be there in full size, or the record speaks of nothing.
    platform::_tagFileInfo info;
    // The record is kept only if the working file exists with exactly the recorded size.
    if (nSize == 0 || platform::StatPath(m_strWorking, info) || info.nSize != nSize) return;
    m_strUrl = strUrl;
    m_nSize = nSize;
    m_strValidator = strValidator;
    m_mapRanges = std::move(ranges);
    m_bRecordLoaded = true;
}

// The caller holds m_mtx. The whole text goes to the temporary file, which is then renamed over
// the record, so a reader finds either the old record or the new one.
void CPartialFile::SaveRecordLocked() {
    std::string strText = std::string(RECORD_MAGIC) + "\n";
    strText += "url " + m_strUrl + "\n";
    strText += "size " + std::to_string(m_nSize) + "\n";
    strText += "validator " + m_strValidator + "\n";
    for (const auto& [nFirst, range] : m_mapRanges) {
        strText += "range " + std::to_string(nFirst) + " " + std::to_string(range.nLength) + " " +
                   std::to_string(range.nDone) + "\n";
    }
    const std::wstring strTemp = m_strRecord + L".tmp";
    platform::CFile file;
    platform::CFileError error = file.OpenForWrite(strTemp);
    // Truncation drops the tail of an older temporary file that was longer than this text.
    if (!error) error = file.SetSize(0);
    if (!error) error = file.WriteAt(0, strText.data(), strText.size());
    if (!error) error = file.Close();
    if (!error) error = platform::RenameOver(strTemp, m_strRecord);
    if (error) {
        // The download goes on; a later run only resumes from less.
        platform::LogF("download", "cannot write the progress record: %s",
                       error.Describe().c_str());
        platform::RemoveFile(strTemp);
        return;
    }
    // nSaved advances only after a successful rename, so after a failure Stored still sees enough
    // unsaved bytes and tries again on its next call.
    for (auto& entry : m_mapRanges) entry.second.nSaved = entry.second.nDone;
}

// [SECTION] Preparing and writing

_tagFailure CPartialFile::DiskFailure(const platform::CFileError& error) const {
    _tagFailure failure;
    failure.nKind = E_FAILURE_KIND::Disk;
    failure.nCurlCode = platform::TRANSFER_WRITE_ERROR;
    failure.strFolder = FolderOf(m_strTarget);
    // The full file size, not the bytes still missing.
    failure.nNeededBytes = m_nSize;
    failure.strDetail = error.Describe() + " (the file needs " + std::to_string(m_nSize) +
                        " bytes in " + platform::ToUtf8(failure.strFolder) + ")";
    return failure;
}

CPartialFile::E_PREPARE CPartialFile::Prepare(const std::string& strUrl, uint64_t nStart,
                                              uint64_t nLength, uint64_t& nDone,
                                              uint32_t& nGeneration, _tagFailure& failure) {
    // Exclusive, so no Write runs while files are removed or reopened. Every method here that
    // takes both locks takes m_mtxWrite before m_mtx.
    std::unique_lock<std::shared_mutex> write(m_mtxWrite);
    std::lock_guard<std::mutex> lock(m_mtx);
    nDone = 0;
    nGeneration = m_nGeneration;
    if (m_bFailed) {
        failure = m_failure;
        return E_PREPARE::Failed;
    }
    bool bMatch = false;  // this call resumes from the record of an earlier run
    // The header request runs once per generation; ResetFailure and Finalize clear m_bMeasured to
    // force it again.
    if (!m_bMeasured) {
        _tagRemoteInfo remote = QueryRemoteInfo(strUrl);
        if (remote.nSize == 0) {
            failure = {};
            failure.nCurlCode = platform::TRANSFER_FAILED_INIT;
            // A transfer that succeeded but reported no size counts as the host's fault; a failed
            // transfer counts as the network's.
            bool bHost = remote.nCurlCode == platform::TRANSFER_OK;
            failure.nKind = bHost ? E_FAILURE_KIND::Host : E_FAILURE_KIND::Network;
            failure.strDetail =
                bHost ? "the host gave no size (HTTP " + std::to_string(remote.nStatus) + ")"
                      : std::string("header request: ") +
                            platform::DescribeTransferCode(remote.nCurlCode);
            return E_PREPARE::Failed;
        }
        // Resuming needs a non-empty validator, so a host that sends none always starts over.
        bMatch = m_bRecordLoaded && m_strUrl == strUrl && m_nSize == remote.nSize &&
                 m_strValidator == remote.strValidator && !remote.strValidator.empty();
        if (m_bRecordLoaded && !bMatch)
            platform::LogF("download",
                           "%s: the host's file is not the one of the record, "
                           "starting over",
                           strUrl.c_str());
        if (!bMatch) {
            m_mapRanges.clear();
            m_file.Close();
            platform::RemoveFile(m_strWorking);
            platform::RemoveFile(m_strRecord);
        } else {
            platform::LogF("download", "%s: resuming from the record", strUrl.c_str());
        }
        // The record is matched only once; later calls in this generation reuse the measured
        // values.
        m_bRecordLoaded = false;
        m_strUrl = strUrl;
        m_nSize = remote.nSize;
        m_strValidator = remote.strValidator;
        m_bMeasured = true;
    }
    if (!m_file.IsOpen()) {
        platform::CFileError error = m_file.OpenForWrite(m_strWorking);
        // The run that wrote the record reserved the space already.
        if (!error && !bMatch) error = m_file.Preallocate(m_nSize);
        if (error) {
            failure = DiskFailure(error);
            m_file.Close();
            DiscardLocked();
            return E_PREPARE::Failed;
        }
    }
    auto it = m_mapRanges.find(nStart);
    // A range with the same start but another length replaces the old entry with nothing done. A
    // recorded range 0 of length 100 with 40 done, asked for as 0 of length 200, starts at 0.
    if (it == m_mapRanges.end() || it->second.nLength != nLength) {
        _tagRange range;
        range.nLength = nLength;
        m_mapRanges[nStart] = range;
        it = m_mapRanges.find(nStart);
    }
    // The job continues from nStart + nDone.
    nDone = it->second.nDone;
    return E_PREPARE::Ready;
}

bool CPartialFile::Write(uint32_t nGeneration, uint64_t nOffset, const void* pData, size_t n,
                         bool& bStale, platform::CFileError& error) {
    // Shared, so jobs write in parallel without m_mtx. m_nGeneration changes only under the
    // exclusive lock, so reading it here is consistent.
    std::shared_lock<std::shared_mutex> write(m_mtxWrite);
    bStale = nGeneration != m_nGeneration || !m_file.IsOpen();
    if (bStale) return false;
    error = m_file.WriteAt(nOffset, pData, n);
    return !error;
}

void CPartialFile::Stored(uint32_t nGeneration, uint64_t nStart, uint64_t nDone, bool bForce) {
    // Shared, as for a write: the file stays open while its bytes are handed
    // to the disk, outside the lock of the bookkeeping.
    std::shared_lock<std::shared_mutex> write(m_mtxWrite);
    uint64_t nQueueFrom = 0, nQueueCount = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        // Reports from an older generation, or after measuring was cleared, are ignored.
        if (nGeneration != m_nGeneration || !m_bMeasured) return;
        auto it = m_mapRanges.find(nStart);
        if (it == m_mapRanges.end()) return;
        _tagRange& range = it->second;
        range.nDone = std::min(nDone, range.nLength);
        // bForce saves only when something is new; otherwise a save follows each RECORD_INTERVAL
        // of new bytes, e.g. saved 0 and done 5 MiB.
        if (bForce ? range.nDone != range.nSaved : range.nDone - range.nSaved >= RECORD_INTERVAL)
            SaveRecordLocked();
        if (range.nDone < range.nQueued) range.nQueued = 0;  // the range started over
        // Queues every WRITE_BACK_INTERVAL of new bytes, and the tail once the range is complete.
        // Length 20 MiB, queued 16, done 20: 4 MiB from nStart + 16 MiB.
        if (range.nDone - range.nQueued >= WRITE_BACK_INTERVAL ||
            (range.nDone == range.nLength && range.nDone != range.nQueued)) {
            nQueueFrom = nStart + range.nQueued;
            nQueueCount = range.nDone - range.nQueued;
            range.nQueued = range.nDone;
        }
    }
    // Only a hint to the disk: the flush before the rename is what counts.
    if (nQueueCount != 0 && m_file.IsOpen()) m_file.StartWriteBack(nQueueFrom, nQueueCount);
}

// [SECTION] Changes and the end

CPartialFile::E_CHANGE CPartialFile::OnChanged(uint32_t nGeneration, const std::string& strWhy,
                                               _tagFailure& failure) {
    std::unique_lock<std::shared_mutex> write(m_mtxWrite);
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_bFailed) {
        failure = m_failure;
        return E_CHANGE::Fail;
    }
    // Another job has restarted the file already.
    if (nGeneration != m_nGeneration) return E_CHANGE::Restart;

    m_failure = {};
    m_failure.nKind = E_FAILURE_KIND::Host;
    m_failure.nCurlCode = platform::TRANSFER_RANGE_ERROR;
    m_failure.strDetail = "the file changed on the host: " + strWhy;
    bool bCompleteRange = false;
    // A range completed in this generation makes the change fatal rather than a restart.
    for (const auto& entry : m_mapRanges)
        bCompleteRange = bCompleteRange || entry.second.nDone == entry.second.nLength;
    bool bRestart = m_nChanges == 0 && !bCompleteRange;
    if (bRestart) {
        _tagRemoteInfo remote = QueryRemoteInfo(m_strUrl);
        // A second header request must report the same size; its validator then replaces the old
        // one.
        bRestart = remote.nSize != 0 && remote.nSize == m_nSize;
        if (bRestart) m_strValidator = remote.strValidator;
    }
    ++m_nChanges;
    ++m_nGeneration;
    // Zeroing the ranges and raising the generation makes every write of an old job stale.
    for (auto& entry : m_mapRanges) entry.second.nDone = entry.second.nQueued = 0;
    if (!bRestart) {
        platform::LogF("download", "%s: %s; the download fails", m_strUrl.c_str(),
                       m_failure.strDetail.c_str());
        m_bFailed = true;
        m_file.Close();
        DiscardLocked();
        failure = m_failure;
        return E_CHANGE::Fail;
    }
    platform::LogF("download", "%s: %s; starting over", m_strUrl.c_str(),
                   m_failure.strDetail.c_str());
    // The saved record now shows no stored bytes, so a crash cannot resume data of the changed
    // file.
    SaveRecordLocked();
    return E_CHANGE::Restart;
}

void CPartialFile::ResetFailure() {
    std::unique_lock<std::shared_mutex> write(m_mtxWrite);
    std::lock_guard<std::mutex> lock(m_mtx);
    if (!m_bFailed) return;
    m_bFailed = false;
    // With m_bMeasured false, the next Prepare measures again; the ranges were cleared by
    // DiscardLocked, so it starts fresh in the current generation.
    m_bMeasured = false;
    m_nChanges = 0;
}

// Complete only if the ranges, in key order, tile 0 to m_nSize without gap or overlap and are all
// done. Size 100 with ranges 0/60 and 60/40, both done: nNext reaches 100.
bool CPartialFile::IsCompleteLocked() const {
    uint64_t nNext = 0;
    for (const auto& [nFirst, range] : m_mapRanges) {
        if (nFirst != nNext || range.nDone != range.nLength) return false;
        nNext += range.nLength;
    }
    return m_bMeasured && !m_bFailed && nNext == m_nSize;
}

bool CPartialFile::Finalize(int64_t nRemoteTime, const std::string& strSha256,
                            _tagFailure& failure) {
    std::unique_lock<std::shared_mutex> write(m_mtxWrite);
    std::lock_guard<std::mutex> lock(m_mtx);
    if (!IsCompleteLocked()) {
        failure = m_bFailed ? m_failure : _tagFailure{};
        if (!m_bFailed) {
            failure.nKind = E_FAILURE_KIND::Host;
            failure.nCurlCode = platform::TRANSFER_PARTIAL_FILE;
            failure.strDetail = "not every range of the file is stored";
        }
        return false;
    }
    // Saved first, so if the flush or rename fails, a later run can still resume.
    SaveRecordLocked();
    platform::CFileError error = m_file.Flush();
    if (!error) error = m_file.Close();
    if (error) {
        failure = DiskFailure(error);
        return false;
    }
    // An empty hash skips the check.
    if (!strSha256.empty()) {
        std::string strActual = Sha256OfFile(m_strWorking);
        if (strActual != LowerHex(strSha256)) {
            failure = {};
            failure.nKind = E_FAILURE_KIND::Host;
            failure.nCurlCode = platform::TRANSFER_PEER_FAILED_VERIFICATION;
            failure.strDetail =
                "SHA-256 " + strActual + " differs from the manifest's " + LowerHex(strSha256);
            DiscardLocked();
            // The data is discarded, so the next Prepare measures and downloads again.
            m_bMeasured = false;
            return false;
        }
    }
    // Stamped before the rename so the time travels with the file; a failure here is not checked.
    if (nRemoteTime > 0) platform::SetWriteTime(m_strWorking, nRemoteTime);
    error = platform::RenameOver(m_strWorking, m_strTarget);
    if (error) {
        failure = DiskFailure(error);
        return false;
    }
    // Removed only after the target holds the file.
    platform::RemoveFile(m_strRecord);
    // The target is done; a later download of the same name starts afresh.
    m_mapRanges.clear();
    m_bMeasured = false;
    return true;
}

void CPartialFile::Discard() {
    std::unique_lock<std::shared_mutex> write(m_mtxWrite);
    std::lock_guard<std::mutex> lock(m_mtx);
    m_file.Close();
    DiscardLocked();
}

// The caller closes m_file before this; it only removes files and clears the ranges, including a
// temporary record left by a failed save.
void CPartialFile::DiscardLocked() {
    platform::RemoveFile(m_strWorking);
    platform::RemoveFile(m_strRecord);
    platform::RemoveFile(m_strRecord + L".tmp");
    m_mapRanges.clear();
}
