// The two exported entry points and the operation table of ZAL.dll.
//
// Nothing thrown inside crosses the boundary: every operation answers a text,
// the entry points 0 or 1. An interface pointer is used only once it is found
// among the instances this library made and has not yet released; it is
// compared, never read, before that, so a stale or foreign pointer gets 0 or
// an empty text.
#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "interpreter/interface.h"
#include "reference/interpreter.h"

namespace {

using zalref::Interpreter;

constexpr WideChar kNoText[] = ZAL_WIDE("");

// The instances made and not yet released. The programs call from one thread,
// but two threads with an interface each must not corrupt the list.
class LiveInstances {
public:
    bool Add(Interpreter* instance) noexcept {
        const Lock lock(busy_);
        try {
            live_.push_back(instance);
            return true;
        } catch (...) {
            return false;
        }
    }

    // The instance `pointer` designates, or null.
    Interpreter* Find(const ZalInstance* pointer) noexcept {
        const Lock lock(busy_);
        const auto found = Where(pointer);
        return found == live_.end() ? nullptr : *found;
    }

    // Takes the instance out of the list; null when it was not in it.
    Interpreter* Remove(const ZalInstance* pointer) noexcept {
        const Lock lock(busy_);
        const auto found = Where(pointer);
        if (found == live_.end()) return nullptr;
        Interpreter* instance = *found;
        live_.erase(found);
        return instance;
    }

private:
    std::vector<Interpreter*>::iterator Where(const ZalInstance* pointer) noexcept {
        return std::find_if(live_.begin(), live_.end(), [pointer](const Interpreter* live) {
            return static_cast<const ZalInstance*>(live) == pointer;
        });
    }

    class Lock {
    public:
        explicit Lock(std::atomic_flag& flag) : flag_(flag) {
            while (flag_.test_and_set(std::memory_order_acquire)) {
            }
        }
        ~Lock() { flag_.clear(std::memory_order_release); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        std::atomic_flag& flag_;
    };

    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    std::vector<Interpreter*> live_;
};

LiveInstances& Live() {
    static LiveInstances live;
    return live;
}

template <WideText (Interpreter::*Operation)(), bool kRun = false>
WideText ZAL_CALL Get(ZalInstance* self) {
    Interpreter* interpreter = Live().Find(self);
    if (!interpreter) return kNoText;
    try {
        return (interpreter->*Operation)();
    } catch (const std::bad_alloc&) {
        return interpreter->Recover(Interpreter::Failure::OutOfMemory, kRun);
    } catch (...) {
        return interpreter->Recover(Interpreter::Failure::Internal, kRun);
    }
}

template <WideText (Interpreter::*Operation)(WideText, WideText, ZalInt)>
WideText ZAL_CALL Run(ZalInstance* self, WideText script, WideText param, ZalInt mode) {
    Interpreter* interpreter = Live().Find(self);
    if (!interpreter) return kNoText;
    try {
        return (interpreter->*Operation)(script ? script : kNoText, param ? param : kNoText, mode);
    } catch (const std::bad_alloc&) {
        return interpreter->Recover(Interpreter::Failure::OutOfMemory, true);
    } catch (...) {
        return interpreter->Recover(Interpreter::Failure::Internal, true);
    }
}

const ZAL_INTERFACE kTable = {
    .reserved0 = nullptr,
    .reserved1 = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .reserved4 = nullptr,
    .reserved5 = nullptr,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
    .reserved8 = nullptr,
    .GetVersion = Get<&Interpreter::Version>,
    .GetVarStack = Get<&Interpreter::VarStack>,
    .GetObjectStack = Get<&Interpreter::ObjectStack>,
    .reserved12 = nullptr,
    .reserved13 = nullptr,
    .GetLog = Get<&Interpreter::Log>,
    .RunText = Run<&Interpreter::RunText>,
    .RunFile = Run<&Interpreter::RunFile>,
    .GetFunctionStack = Get<&Interpreter::FunctionStack>,
    .GetParamStack = Get<&Interpreter::ParamStack>,
};

}  // namespace

ZAL_EXPORT ZalInt ZAL_CALL GetZALInterface(ZalInstance** instance) {
    if (!instance) return 0;
    Interpreter* interpreter = Interpreter::Create();
    if (!interpreter) return 0;
    if (!Live().Add(interpreter)) {
        delete interpreter;
        return 0;
    }
    interpreter->table = &kTable;
    *instance = interpreter;
    return 1;
}

ZAL_EXPORT ZalInt ZAL_CALL FreeZALInterface(ZalInstance** instance) {
    if (!instance) return 0;
    Interpreter* interpreter = Live().Remove(*instance);
    if (!interpreter) return 0;
    delete interpreter;
    *instance = nullptr;
    return 1;
}
