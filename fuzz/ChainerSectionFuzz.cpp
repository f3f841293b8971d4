// The chained install's shared section as a lying installer may leave it:
// any bytes, in a view of any size, give a result, a progress and at most
// one question whose data lies wholly inside the view.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "installers/MmioChainer.h"

namespace {

class CSectionReader : public MmioChainerBase, public IProgressObserver {
public:
    CSectionReader() { m_mutex.Create(L"rw-fuzz-section-" + std::to_wstring(::getpid())); }
    void Read(std::vector<uint8_t>& vecView) {
        m_pView = vecView.empty() ? nullptr : vecView.data();
        m_nViewSize = vecView.size();
        m_nQuestions = 0;
        (void)IsDone();
        (void)GetResult();
        (void)GetProgress();
        AnswerPendingQuestion(*this);
        RW_FUZZ_CHECK(m_nQuestions <= 1);
        m_pView = nullptr;
        m_nViewSize = 0;
    }

    void OnProgress(unsigned char) override {}
    void Finished(int32_t) override {}
    uint32_t Send(uint32_t nCode, const void* pData, uint32_t nLength) override {
        ++m_nQuestions;
        RW_FUZZ_CHECK(nCode != 0);
        RW_FUZZ_CHECK((pData == nullptr) == (nLength == 0));
        // Data is a copy: it must still be readable in full.
        volatile uint8_t nSum = 0;
        for (uint32_t i = 0; i < nLength; ++i) nSum = nSum + static_cast<const uint8_t*>(pData)[i];
        return 7;
    }

private:
    int m_nQuestions = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    static CSectionReader s_reader;
    // The input is the view itself, so its size is the installer's choice too
    // (up to the section's 65,536 bytes).
    std::vector<uint8_t> vecView(pData, pData + std::min<size_t>(nSize, 65536));
    s_reader.Read(vecView);
    return 0;
}
