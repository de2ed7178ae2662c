#pragma once
// The French reason for an errno value, for the messages of the editor and
// the whole-page commands ("disque plein"): at most 15 characters, never a
// bare number.
const char* error_reason(int err);
