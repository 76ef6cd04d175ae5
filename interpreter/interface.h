// The contract between the front ends and the interpreter library ZAL.dll.
//
// The library exports two entry points by name. GetZALInterface stores an
// interface pointer in the caller's variable; FreeZALInterface releases it.
// The interface pointer is the address of an object whose first word points
// to the operation table ZAL_INTERFACE; every operation takes that address as
// its first argument.
//
// Texts cross the boundary as WideText: NUL-terminated UTF-16. Texts passed in
// belong to the caller for the duration of the call. Texts returned belong to
// the library: the caller converts or copies them at once, never frees them,
// and treats a null result as an empty text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wide.h"

// Operations and entry points are stdcall (callee cleans) on 32-bit Windows;
// every other target uses its platform's only C convention.
#if defined(_WIN32) && !defined(_WIN64)
#define ZAL_CALL __stdcall
#else
#define ZAL_CALL
#endif

#if defined(_WIN32)
#define ZAL_EXPORT extern "C" __declspec(dllexport)
#else
#define ZAL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using ZalInt = std::int32_t;

struct ZAL_INTERFACE;

// The object an interface pointer addresses: its first word is the table.
struct ZalInstance {
    const ZAL_INTERFACE* table;
};

using ZalReservedSlot = void(ZAL_CALL*)();
using ZalGetter = WideText(ZAL_CALL*)(ZalInstance* self);
using ZalRunner = WideText(ZAL_CALL*)(ZalInstance* self, WideText script, WideText param,
                                      ZalInt mode);

// The operation table: 19 pointer-sized slots, numbered from 0. The
// reserved slots are never called by the front ends.
struct ZAL_INTERFACE {
    ZalReservedSlot reserved0;
    ZalReservedSlot reserved1;
    ZalReservedSlot reserved2;
    ZalReservedSlot reserved3;
    ZalReservedSlot reserved4;
    ZalReservedSlot reserved5;
    ZalReservedSlot reserved6;
    ZalReservedSlot reserved7;
    ZalReservedSlot reserved8;
    ZalGetter GetVersion;      // 9: version text
    ZalGetter GetVarStack;     // 10: variable stack listing
    ZalGetter GetObjectStack;  // 11: object stack listing
    ZalReservedSlot reserved12;
    ZalReservedSlot reserved13;
    ZalGetter GetLog;            // 14: log of the last run
    ZalRunner RunText;           // 15: run a script text, returns the result
    ZalRunner RunFile;           // 16: run the named script file, returns the result
    ZalGetter GetFunctionStack;  // 17: function stack listing
    ZalGetter GetParamStack;     // 18: parameter stack listing
};

static_assert(sizeof(ZAL_INTERFACE) == 19 * sizeof(void*), "19 slots, no padding");
static_assert(offsetof(ZAL_INTERFACE, GetVersion) == 9 * sizeof(void*));
static_assert(offsetof(ZAL_INTERFACE, GetLog) == 14 * sizeof(void*));
static_assert(offsetof(ZAL_INTERFACE, GetParamStack) == 18 * sizeof(void*));

// Entry points: non-zero for success, zero for failure.
using GetZALInterfaceFn = ZalInt(ZAL_CALL*)(ZalInstance** instance);
using FreeZALInterfaceFn = ZalInt(ZAL_CALL*)(ZalInstance** instance);

inline constexpr const char kLibraryName[] = "ZAL.dll";
inline constexpr const char kGetInterfaceName[] = "GetZALInterface";
inline constexpr const char kFreeInterfaceName[] = "FreeZALInterface";

// What the front ends pass as the run operations' second and third arguments.
inline constexpr WideChar kNoParams[] = ZAL_WIDE("");
inline constexpr ZalInt kRunMode = 1;
