#pragma once
// One block of samples as the device delivers it on "digital_data": integers interleaved by input, with the
// input count and the samples per input the message states (not yet checked against each other).

#include <cstdint>
#include <vector>

namespace sonvarex {

struct RawSampleBlock {
    std::vector<std::int32_t> data;
    std::int64_t chs = 0;
    std::int64_t countPerCh = 0;
};

} // namespace sonvarex
