// An event file of any bytes, as another program can leave it in the GPIO
// queue: taking from the queue removes it whatever it holds, gives at most
// the one event it names, and an event given travels through the queue
// again unchanged.

#include "FuzzRoot.h"
#include "platform/devices/GpioEventQueue.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzing::FuzzRoot& root = fuzzing::FuzzRoot::Get();
    const std::string name = ".device/pio1/00000000000000000001-0000000001.event";
    root.Put(name, std::string(reinterpret_cast<const char*>(data), size));

    auto event = ce::GpioEventQueue::Take();
    if (std::filesystem::exists(root.Host(name)))
        std::abort();
    if (!event)
        return 0;
    if (ce::GpioEventQueue::Take() || !ce::GpioEventQueue::Post(*event))
        std::abort();
    auto again = ce::GpioEventQueue::Take();
    if (!again || again->word != event->word || again->level != event->level || ce::GpioEventQueue::Take())
        std::abort();
    return 0;
}
