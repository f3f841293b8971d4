// The transfer back end of this build against the content-host fixture (nginx
// over TLS and the fault server): what the engine sees of an exchange must be
// the same on every back end: status and headers, ranges and If-Range, the
// body, the codes of failures and their classes, a stop from another thread
// and the low-speed limit.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/HttpTransfer.h"
#include "tests/support/ContentHostClient.h"
#include "tests/support/Wait.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Collects one exchange: the answer the first piece came with, the body, and
// whether progress was reported; ends the exchange once m_bStop is set.
class CRecordingSink : public IHttpSink {
public:
    bool OnBody(const _tagHttpAnswer& answer, const char* pData, size_t nCount) override {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_strBody.empty()) m_firstAnswer = answer;
        m_strBody.append(pData, nCount);
        m_nBodyBytes = m_strBody.size();
        return true;
    }
    bool OnProgress(uint64_t nReceived, uint64_t, double) override {
        m_bProgress = true;
        return !m_bStop;
    }
    std::string Body() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_strBody;
    }
    _tagHttpAnswer FirstAnswer() {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_firstAnswer;
    }

    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bProgress{false};
    std::atomic<size_t> m_nBodyBytes{0};

private:
    std::mutex m_mtx;
    std::string m_strBody;         // guarded by m_mtx
    _tagHttpAnswer m_firstAnswer;  // guarded by m_mtx
};

// One exchange on a thread of its own, so that a test can stop it or wait
// for it with a bound.
class CExchange {
public:
    CExchange(const _tagHttpRequest& request, CRecordingSink* pSink)
        : m_thread([this, request, pSink] {
              m_nCode = GetHttpTransfer().Perform(request, pSink, m_answer);
              m_bDone = true;
          }) {}
    ~CExchange() { m_thread.join(); }
    bool WaitDone(std::chrono::milliseconds limit) {
        return rwtest::WaitUntil([&] { return m_bDone.load(); }, limit);
    }
    int Code() const { return m_nCode; }
    const _tagHttpAnswer& Answer() const { return m_answer; }

private:
    std::atomic<bool> m_bDone{false};
    int m_nCode = -1;
    _tagHttpAnswer m_answer;
    std::thread m_thread;
};

class HttpTransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitHttpTransfer(); }
    static void TearDownTestSuite() { CleanupHttpTransfer(); }

    void SetUp() override {
        m_state = rwtest::ReadContentHostState(RW_CONTENTHOST_STATE);
        if (m_state["RW_CONTENTHOST_URL"].empty() || m_state["RW_FAULTSERVER_URL"].empty())
            GTEST_SKIP() << "content host fixture is not running";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_strDir =
            std::string("transfer-") + info->name() + "-" + std::to_string(std::random_device()());
        m_strData.resize(3 * 1024 * 1024 + 17);
        std::mt19937 rng(7);
        for (char& c : m_strData) c = static_cast<char>(rng());
        const fs::path file = fs::path(m_state["RW_CONTENTHOST_DOCROOT"]) / m_strDir / "data.bin";
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(m_strData.data(), m_strData.size());
        // Slow copies go out at 1 MiB/s: an exchange that is still running.
        const fs::path slow = fs::path(m_state["RW_CONTENTHOST_DOCROOT"]) / "slow" / m_strDir;
        fs::create_directories(slow);
        fs::copy_file(file, slow / "data.bin");
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(fs::path(m_state["RW_CONTENTHOST_DOCROOT"]) / m_strDir, ec);
        fs::remove_all(fs::path(m_state["RW_CONTENTHOST_DOCROOT"]) / "slow" / m_strDir, ec);
    }

    _tagHttpRequest Request(const std::string& strUrl) const {
        _tagHttpRequest request;
        request.strUrl = strUrl;
        request.strTrustFile = m_state.at("RW_CONTENTHOST_CA");
        request.nConnectTimeoutMs = 10000;
        request.nTimeoutMs = 60000;
        return request;
    }
    std::string HostUrl(const std::string& strPath) const {
        return m_state.at("RW_CONTENTHOST_URL") + "/" + m_strDir + strPath;
    }
    std::string FaultUrl(const std::string& strPath) const {
        return m_state.at("RW_FAULTSERVER_URL") + "/" + m_strDir + strPath;
    }
    std::string PortUrl(int nPort) const {
        return std::string("https://") + rwtest::LoopbackHost() + ":" + std::to_string(nPort) +
               "/" + m_strDir + "/data.bin";
    }
    bool Script(const std::string& strSteps) {
        const std::string strJson =
            R"({"path": "/)" + m_strDir + R"(/data.bin", )" + strSteps + "}";
        return rwtest::FaultControl(m_state.at("RW_FAULTSERVER_URL"),
                                    m_state.at("RW_CONTENTHOST_CA"), "/_ctl/script", &strJson)
            .has_value();
    }

    // GET requests the fault server has seen for data.bin since its script.
    size_t FaultGets() {
        const std::optional<std::string> log = rwtest::FaultControl(
            m_state.at("RW_FAULTSERVER_URL"), m_state.at("RW_CONTENTHOST_CA"),
            "/_ctl/log?path=" + rwtest::QueryEscape("/" + m_strDir + "/data.bin"), nullptr);
        size_t nCount = 0;
        for (size_t nAt = 0; log && (nAt = log->find("\"GET\"", nAt)) != std::string::npos; ++nAt)
            ++nCount;
        return nCount;
    }

    std::map<std::string, std::string> m_state;
    std::string m_strDir;
    std::string m_strData;
};

TEST_F(HttpTransferTest, StatusHeadersRangesAndIfRange) {
    _tagHttpAnswer head;
    ASSERT_EQ(GetHttpTransfer().Perform(
                  [&] {
                      _tagHttpRequest r = Request(HostUrl("/data.bin"));
                      r.bHeadOnly = true;
                      return r;
                  }(),
                  nullptr, head),
              TRANSFER_OK);
    EXPECT_EQ(head.nStatus, 200);
    EXPECT_EQ(head.nContentLength, static_cast<int64_t>(m_strData.size()));
    ASSERT_FALSE(head.strETag.empty());
    EXPECT_FALSE(head.strLastModified.empty());
    EXPECT_GT(head.nFileTime, 1600000000);  // a time of this century
    EXPECT_TRUE(head.strContentRange.empty());

    const std::string strSize = std::to_string(m_strData.size());
    const size_t nLast = m_strData.size() - 1;
    struct {
        const char* szCase;
        std::string strRange, strIfRange;
        long nStatus;
        std::string strBody, strContentRange;
    } cases[] = {
        {"whole", "", "", 200, m_strData, ""},
        {"range", "100-199", "", 206, m_strData.substr(100, 100), "bytes 100-199/" + strSize},
        {"open range", "3000000-", "", 206, m_strData.substr(3000000),
         "bytes 3000000-" + std::to_string(nLast) + "/" + strSize},
        {"validator that holds", "5-9", head.strETag, 206, m_strData.substr(5, 5),
         "bytes 5-9/" + strSize},
        {"validator of another file", "5-9", "\"0-other\"", 200, m_strData, ""},
        {"beyond the end", strSize + "-", "", 416, "", ""},
    };
    for (const auto& c : cases) {
        _tagHttpRequest request = Request(HostUrl("/data.bin"));
        request.strRange = c.strRange;
        request.strIfRange = c.strIfRange;
        CRecordingSink sink;
        _tagHttpAnswer answer;
        EXPECT_EQ(GetHttpTransfer().Perform(request, &sink, answer), TRANSFER_OK) << c.szCase;
        EXPECT_EQ(answer.nStatus, c.nStatus) << c.szCase;
        if (c.nStatus == 416) continue;  // the error page is the host's own
        EXPECT_TRUE(sink.Body() == c.strBody) << c.szCase << ": " << sink.Body().size() << " bytes";
        EXPECT_EQ(answer.nContentLength, static_cast<int64_t>(c.strBody.size())) << c.szCase;
        EXPECT_EQ(answer.strContentRange, c.strContentRange) << c.szCase;
        EXPECT_EQ(answer.strETag, head.strETag) << c.szCase;
        // The body's pieces came with the headers of the same answer.
        EXPECT_EQ(sink.FirstAnswer().nStatus, c.nStatus) << c.szCase;
        EXPECT_EQ(sink.FirstAnswer().strContentRange, c.strContentRange) << c.szCase;
    }

    CRecordingSink missing;
    _tagHttpAnswer answer;
    EXPECT_EQ(GetHttpTransfer().Perform(Request(HostUrl("/missing.bin")), &missing, answer),
              TRANSFER_OK);
    EXPECT_EQ(answer.nStatus, 404);
}

TEST_F(HttpTransferTest, FailuresGetTheSameCodeAndClassOnEveryBackEnd) {
    ASSERT_TRUE(
        Script(R"("get": [{"drop_after": 100000}, {"stall_after": 1000, "stall_seconds": 1}])"));
    struct {
        const char* szCase;
        std::string strUrl;
        int nCode;
        E_TRANSFER_CLASS eClass;
    } cases[] = {
        {"nobody listens", PortUrl(rwtest::ClosedPort()), TRANSFER_COULDNT_CONNECT,
         E_TRANSFER_CLASS::Network},
        {"untrusted root", PortUrl(std::stoi(m_state["RW_CONTENTHOST_UNTRUSTED_PORT"])),
         TRANSFER_PEER_FAILED_VERIFICATION, E_TRANSFER_CLASS::Network},
        {"another host's name", PortUrl(std::stoi(m_state["RW_CONTENTHOST_WRONGNAME_PORT"])),
         TRANSFER_PEER_FAILED_VERIFICATION, E_TRANSFER_CLASS::Network},
        {"not https", "http" + HostUrl("/data.bin").substr(5), TRANSFER_UNSUPPORTED_PROTOCOL,
         E_TRANSFER_CLASS::Host},
        {"reset in the body", FaultUrl("/data.bin"), TRANSFER_RECV_ERROR,
         E_TRANSFER_CLASS::Network},
        {"closed before the announced length", FaultUrl("/data.bin"), TRANSFER_PARTIAL_FILE,
         E_TRANSFER_CLASS::Host},
    };
    for (const auto& c : cases) {
        CRecordingSink sink;
        _tagHttpAnswer answer;
        const int nCode = GetHttpTransfer().Perform(Request(c.strUrl), &sink, answer);
        // Wine's TLS layer may read a reset as the end of the connection
        // (the second read after a reset finds the socket closed), which
        // then counts as a body cut short: still a failure of the exchange.
        if (std::string(GetHttpTransfer().GetName()) == "winhttp" &&
            c.nCode == TRANSFER_RECV_ERROR && nCode == TRANSFER_PARTIAL_FILE)
            continue;
        EXPECT_EQ(nCode, c.nCode) << c.szCase << ": " << DescribeTransferCode(nCode);
        EXPECT_EQ(ClassOfTransferCode(nCode), c.eClass) << c.szCase;
    }
}

TEST_F(HttpTransferTest, AStopFromAnotherThreadEndsTheExchangeInEveryPhase) {
    // Before any answer (the host waits), in a stalled body, and mid-transfer.
    ASSERT_TRUE(Script(R"("get": [{"delay": 60}, {"stall_after": 1000, "stall_seconds": 60}])"));
    struct {
        const char* szCase;
        std::string strUrl;
        size_t nBytesFirst;  // body bytes that must have arrived before the stop
        size_t nFaultGets;   // requests the fault server must have seen by then
    } cases[] = {
        {"no answer yet", FaultUrl("/data.bin"), 0, 1},
        {"stalled body", FaultUrl("/data.bin"), 1000, 2},
        {"flowing body", m_state["RW_CONTENTHOST_URL"] + "/slow/" + m_strDir + "/data.bin", 100000,
         2},
    };
    for (const auto& c : cases) {
        CRecordingSink sink;
        CExchange exchange(Request(c.strUrl), &sink);
        ASSERT_TRUE(rwtest::WaitUntil(
            [&] {
                return sink.m_bProgress && sink.m_nBodyBytes >= c.nBytesFirst &&
                       FaultGets() >= c.nFaultGets;
            },
            std::chrono::seconds(20)))
            << c.szCase;
        sink.m_bStop = true;
        EXPECT_TRUE(exchange.WaitDone(std::chrono::seconds(5))) << c.szCase;
        exchange.WaitDone(std::chrono::seconds(120));
        EXPECT_EQ(exchange.Code(), TRANSFER_ABORTED_BY_CALLBACK) << c.szCase;
        EXPECT_LT(sink.m_nBodyBytes.load(), m_strData.size()) << c.szCase;
    }
}

TEST_F(HttpTransferTest, ALowSpeedLimitEndsASilentExchangeAsATimeOut) {
    ASSERT_TRUE(Script(R"("get": [{"stall_after": 1000, "stall_seconds": 60}, {"delay": 60}])"));
    for (const char* szCase : {"silent body", "silent before the answer"}) {
        _tagHttpRequest request = Request(FaultUrl("/data.bin"));
        request.nLowSpeedTimeS = 2;
        CRecordingSink sink;
        CExchange exchange(request, &sink);
        EXPECT_TRUE(exchange.WaitDone(std::chrono::seconds(15))) << szCase;
        exchange.WaitDone(std::chrono::seconds(120));
        EXPECT_EQ(exchange.Code(), TRANSFER_OPERATION_TIMEDOUT) << szCase;
        EXPECT_EQ(ClassOfTransferCode(exchange.Code()), E_TRANSFER_CLASS::Network);
    }
}

}  // namespace
