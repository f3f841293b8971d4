#include "engine/FStream.h"

#include <cstring>

#include "platform/Log.h"
#include "platform/Utf8.h"

namespace {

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
    std::map<std::wstring, std::wstring> result;
    for (auto it = m_mapParts.begin(); it != m_mapParts.end();) {
        auto range = m_mapParts.equal_range(it->first);
        m_strTarget = it->first;
        std::vector<std::wstring> parts;
        for (auto p = range.first; p != range.second; ++p) parts.push_back(p->second);
        it = range.second;
        if (!MergeGroup(m_strTarget, parts)) break;
        result[m_strTarget] = parts.back();
    }
    MergeDoneFn fnDone;
    fnDone.swap(m_fnDone);
    if (fnDone) fnDone(result);
}

bool CFStream::MergeGroup(const std::wstring& target, const std::vector<std::wstring>& parts) {
    LogMerge(target, "joining " + std::to_string(parts.size()) + " part(s)");
    // The first part becomes the final file by a rename; on one file system
    // that copies nothing.
    RemoveFile(target);
    platform::CFileError error = platform::RenameOver(parts.front(), target);
    if (error) {
        LogMerge(target, "failed: " + error.Describe());
        return false;
    }
    if (parts.size() == 1) {
        LogMerge(target, "done");
        return true;
    }

    platform::CFile out;
    platform::_tagFileInfo info;
    error = out.OpenForWrite(target);
    if (!error) error = out.Stat(info);
    uint64_t nEnd = info.nSize;
    for (size_t i = 1; !error && i < parts.size(); ++i) {
        platform::CFile in;
        uint64_t nCopied = 0;
        error = in.OpenForRead(parts[i]);
        if (!error) error = out.CopyFrom(in, nEnd, nCopied);
        if (error) break;
        nEnd += nCopied;
        in.Close();
        RemoveFile(parts[i]);
    }
    if (!error) error = out.Close();
    out.Close();
    if (error) {
        // A half-written file must never be stamped, reused or installed.
        LogMerge(target, "failed: " + error.Describe());
        platform::RemoveFile(target);
        return false;
    }
    LogMerge(target, "done, " + std::to_string(nEnd) + " bytes");
    return true;
}

bool CFStream::Open(const std::string& path) {
    Close();
    return !m_file.OpenForRead(platform::FromUtf8(path));
}

size_t CFStream::ReadHead(std::string& text) {
    if (!m_file.IsOpen()) return 0;
    char buffer[HEAD_BYTES];
    size_t nRead = 0;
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
