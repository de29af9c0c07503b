// Fuzz target: the phone constraints text ("codes milliseconds" pairs) loaded into a model, and the
// message that says why a text does not load.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_model.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CAccousticHMM* model = fuzz::InventoryModel();
    if (!model) std::abort();
    if (size > fuzz::kMaxInput) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int code = LoadPhoneConstraintsIntoHMM(model, text.data(), static_cast<int>(size), 0);
    // A text fails exactly when there is a fault to name, and the message shows no raw control byte.
    const std::string fault = DescribeConstraintsFault(*model, text);
    if ((code == 0) != fault.empty()) std::abort();
    for (const char c : fault) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
    // The recognisers ask every pair of models how long a state may last.
    for (int a = 0; a < 40; a += 7) {
        for (int b = 0; b < 40; b += 3) model->SelfLoopWeight(a, b, 50);
    }
    return 0;
}
