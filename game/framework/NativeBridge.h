#pragma once
// The bridge to the platform side: named messages as compact, ASCII-escaped JSON texts
// {"calling_method_name": NAME, "calling_method_params": PARAMS}.
#include <jansson.h>

#include <functional>
#include <string>

#include "engine/value.h"

// The platform side's receiving method. The platform glue installs it; a call made while none is
// installed (the platform class or method cannot be found) is silently skipped.
using PlatformMethod = std::function<void(const std::string& text)>;
void setPlatformMethod(PlatformMethod method);

// Sends a message; `params` (a dictionary, array or text; other values are left out, also inside
// containers) may be null. An empty name sends nothing.
void SendMessageWithParams(const std::string& name, const engine::Value* params);

// The JSON text of a message, as SendMessageWithParams sends it.
std::string messageText(const std::string& name, const engine::Value* params);

// The native entry's work: parses the text and dispatches it. A parse error prints one line
// "error: on line N: TEXT" on standard error and drops the message. A text longer than
// kMaxPlatformMessageBytes is dropped unparsed with one log line: the platform side's messages
// are a few hundred bytes, and parsing megabytes would hold a frame.
constexpr size_t kMaxPlatformMessageBytes = 64 * 1024;
void CPPNativeCallHandler(const char* text);

// Acts on a received message; `name` may be null (ignored), `params` null or any JSON value.
void HandleMessage(const char* name, json_t* params);
