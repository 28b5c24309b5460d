#pragma once

#include <atomic>
#include <cstdint>

namespace vesk {

// A number no earlier call returned, in this process: it names one piece of
// work, so that answers worked out from it can be kept while it stands.
inline std::uint64_t nextSerial()
{
    static std::atomic<std::uint64_t> issued{0};
    return issued.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace vesk
