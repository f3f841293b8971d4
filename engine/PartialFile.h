// CPartialFile: the one working file of a download, shared by the range jobs
// of one target file. The jobs write their ranges in place, each at its own
// offset, into "<target>.rwpart", preallocated to the file's full size; the
// record "<target>.rwrec" beside it says which bytes of each range are
// stored, for which URL, size and validator. The record is replaced
// atomically (written as "<target>.rwrec.tmp", then renamed over) after every
// RECORD_INTERVAL bytes of a range, after every attempt and when the
// download is finalised, so a crash loses at most a few MiB of work. A
// later run resumes from the record when the host still reports the same
// size and validator; otherwise the record and the data are discarded.
// Sizes and counts are 64-bit, in memory and in the record.
//
// While the ranges arrive, every WRITE_BACK_INTERVAL bytes of a range are
// handed to the disk without waiting, so that the flush before the rename
// finds little left to write. Finalising flushes the data, checks an optional SHA-256, stamps the
// server's time and renames the working file to the target: the target name
// only ever holds a complete file, and the disk holds the file once.
//
// One instance per target path in the process (ForTarget). Every operation
// is safe from any thread; data writes of several jobs run in parallel.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "engine/AttemptOutcome.h"
#include "engine/RemoteFile.h"
#include "platform/FileOps.h"

// Lowercase hex SHA-256 of a file's bytes; empty when it cannot be read.
std::string Sha256OfFile(const std::wstring& strPath);

// Longest suffix this engine adds to a target name (".rwrec.tmp").
inline constexpr size_t TARGET_SUFFIX_LENGTH = 10;

class CPartialFile {
public:
    // Bytes of one range stored between two writes of the record.
    static constexpr uint64_t RECORD_INTERVAL = 4u << 20;
    // Bytes of one range stored between two starts of write-back.
    static constexpr uint64_t WRITE_BACK_INTERVAL = 8u << 20;

    // The instance of the target, created (and its record read) on first use.
    static std::shared_ptr<CPartialFile> ForTarget(const std::wstring& strTarget);

    enum class E_PREPARE { Ready, Failed };
    // Measures the host's file once per generation (header request), matches
    // the record against it, creates and preallocates the working file, and
    // gives the range's stored bytes and the generation the job writes for.
    // Failed with the reason when the size is unknown or the disk refuses.
    E_PREPARE Prepare(const std::string& strUrl, uint64_t nStart, uint64_t nLength, uint64_t& nDone,
                      uint32_t& nGeneration, _tagFailure& failure);

    uint64_t GetSize() const;
    std::string GetValidator() const;
    const std::wstring& GetWorkingPath() const { return m_strWorking; }
    const std::wstring& GetTarget() const { return m_strTarget; }

    // Writes n bytes at nOffset for the given generation. False with
    // stale set when the file was restarted since (nothing written), false
    // with error on a failed write.
    bool Write(uint32_t nGeneration, uint64_t nOffset, const void* pData, size_t n, bool& bStale,
               platform::CFileError& error);
    // The range starting at nStart now holds nDone bytes (generation
    // nGeneration); writes the record when enough is new or bForce, and
    // starts the write-back of the range's new bytes when enough are new.
    void Stored(uint32_t nGeneration, uint64_t nStart, uint64_t nDone, bool bForce);

    enum class E_CHANGE { Restart, Fail };
    // A job found that the host's file is not the one measured. Restarts the
    // download once (fresh header request, data discarded, new generation);
    // a second change, a changed size or a range already complete in this
    // generation fails it.
    E_CHANGE OnChanged(uint32_t nGeneration, const std::string& strWhy, _tagFailure& failure);

    // Flushes, checks, stamps and renames the working file to the target.
    // False with the reason when the data is not complete or the disk fails;
    // a file whose SHA-256 differs from strSha256 is removed.
    bool Finalize(int64_t nRemoteTime, const std::string& strSha256, _tagFailure& failure);

    // Removes the working file and the record (nothing of the data is left).
    void Discard();

    // Runs at the start of a run's first job of this target after a failed
    // change: the next Prepare measures again.
    void ResetFailure();

private:
    explicit CPartialFile(const std::wstring& strTarget);
    void LoadRecord();
    void SaveRecordLocked();
    void DiscardLocked();
    bool IsCompleteLocked() const;
    _tagFailure DiskFailure(const platform::CFileError& error) const;

    struct _tagRange {
        uint64_t nLength = 0;
        uint64_t nDone = 0;
        uint64_t nSaved = 0;   // nDone in the record on disk
        uint64_t nQueued = 0;  // bytes handed to the disk's write-back
    };

    const std::wstring m_strTarget;
    const std::wstring m_strWorking;
    const std::wstring m_strRecord;

    mutable std::mutex m_mtx;  // guards everything below
    std::string m_strUrl;
    uint64_t m_nSize = 0;
    std::string m_strValidator;
    bool m_bMeasured = false;                   // size and validator hold for this generation
    bool m_bRecordLoaded = false;               // the record of an earlier run waits for a match
    std::map<uint64_t, _tagRange> m_mapRanges;  // by first byte
    uint32_t m_nGeneration = 1;
    int m_nChanges = 0;
    bool m_bFailed = false;
    _tagFailure m_failure;  // why m_bFailed
    platform::CFile m_file;

    // Writes take it shared; a restart takes it exclusive, so that no byte
    // of an old generation lands after the data was discarded.
    std::shared_mutex m_mtxWrite;
};
