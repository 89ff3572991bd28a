#pragma once
// Trace hook called on machine start and stop and on every state entry and
// exit. Nothing is recorded.
inline void Trace(const char* /*text*/) {}
