#pragma once
// The part of libedit's interface that the line editor uses, declared here so that a build
// needs only the runtime library (libedit.so.2), never its development headers. The values
// are libedit's stable ABI; a unit test compares them with <histedit.h> where it is installed.
#include <cstdio>
#include <cwchar>

namespace kova::libedit {

inline constexpr const char* sharedObject = "libedit.so.2";

struct EditLine;
struct History;

struct HistEvent {
    int num;
    const char* str;
};

struct LineInfo {
    const char* buffer;
    const char* cursor;
    const char* lastchar;
};

struct LineInfoW {
    const wchar_t* buffer;
    const wchar_t* cursor;
    const wchar_t* lastchar;
};

// el_set / el_get operations.
inline constexpr int elPrompt = 0;
inline constexpr int elEditor = 2;
inline constexpr int elSignal = 3;
inline constexpr int elBind = 4;
inline constexpr int elSetTerminalCapability = 6;
inline constexpr int elAddFunction = 9;
inline constexpr int elHistory = 10;
inline constexpr int elReadChar = 13;
inline constexpr int elClientData = 14;
inline constexpr int elRefresh = 20;

// history operations.
inline constexpr int hSetSize = 1;
inline constexpr int hEnter = 10;
inline constexpr int hSetUnique = 20;

// What an added editor function returns.
inline constexpr unsigned char ccRefresh = 4;
inline constexpr unsigned char ccRedisplay = 8;
inline constexpr unsigned char ccRefreshBeep = 9;

using PromptFunction = char* (*)(EditLine*);
using ReadCharFunction = int (*)(EditLine*, wchar_t*);
using EditorFunction = unsigned char (*)(EditLine*, int);

using InitFunction = EditLine* (*)(const char*, std::FILE*, std::FILE*, std::FILE*);
using EndFunction = void (*)(EditLine*);
using SetFunction = int (*)(EditLine*, int, ...);
using WideSetFunction = int (*)(EditLine*, int, ...);  // el_wset: wide-character arguments
using GetFunction = int (*)(EditLine*, int, ...);
using WideGetsFunction = const wchar_t* (*)(EditLine*, int*);
using WidePushFunction = void (*)(EditLine*, const wchar_t*);
using ResetFunction = void (*)(EditLine*);
using ResizeFunction = void (*)(EditLine*);
using LineFunction = const LineInfo* (*)(EditLine*);
using WideLineFunction = const LineInfoW* (*)(EditLine*);
using InsertStringFunction = int (*)(EditLine*, const char*);
using HistoryInitFunction = History* (*)();
using HistoryEndFunction = void (*)(History*);
using HistoryFunction = int (*)(History*, HistEvent*, int, ...);

}  // namespace kova::libedit
