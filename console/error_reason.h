#pragma once
// The French reason for an errno value, for the messages of the editor and
// the whole-page commands ("disque plein"): at most 13 characters.
const char* error_reason(int err);
