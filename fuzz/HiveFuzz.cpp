// Registry hive files: any text parses, and what a parse keeps writes out
// and reads back as the same hive.
#include "fuzz/FuzzSupport.h"
#include "platform/Hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const platform::CHive hive = platform::CHive::Parse(std::string(rwfuzz::AsText(pData, nSize)));
    const std::string strText = hive.Serialize();
    const platform::CHive again = platform::CHive::Parse(strText);
    RW_FUZZ_CHECK(!again.IsDamaged());
    RW_FUZZ_CHECK(again.Serialize() == strText);
    RW_FUZZ_CHECK(again.GetKeys().size() == hive.GetKeys().size());
    return 0;
}
