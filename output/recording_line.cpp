/*
 * Keeps each init and sent byte in g_recording instead of driving a device; on port 0 a built-in
 * terminal can also hear the bytes and answer them.
 */
#include "output/recording_line.h"

#include "output/output_channel.h"

RecordingLine g_recording;

namespace {
void rec_init(void*, int port, uint8_t params) {
    g_recording.inits.push_back({port, params});
    if (port == 0) line_terminal_host_params(g_recording.terminal, params);
}
void rec_send(void*, int port, uint8_t byte) {
    g_recording.sent.push_back(byte);
    g_recording.ports.push_back(port);
    if (port == 0 && g_recording.answering) line_terminal_hear(g_recording.terminal, byte);
}
int rec_receive(void*, int port, int) {
    if (port != 0) return LINE_NOTHING;
    // Takes one queued byte per call; the terminal's answers wait until the queue is empty.
    if (!g_recording.incoming.empty()) {
        const uint8_t b = g_recording.incoming.front();
        g_recording.incoming.erase(g_recording.incoming.begin());
        return b;
    }
    return g_recording.answering ? line_terminal_next(g_recording.terminal) : LINE_NOTHING;
}
// With no descriptor to wait on, await in terminal_talk.cpp gives up at the first LINE_NOTHING.
int rec_input_fd(void*, int) { return -1; }
const SerialBackend kRecording{rec_init, rec_send, rec_receive, rec_input_fd, nullptr};
}  // namespace

void recording_line_install() {
    g_recording = RecordingLine{};
    line_terminal_reset(g_recording.terminal, VTX_MINITEL_1B);
    output_set_backend(&kRecording);
}

void recording_line_install_answering(VtxModelId model) {
    recording_line_install();
    // Set after the install, which replaces the whole of g_recording.
    g_recording.answering = true;
    line_terminal_reset(g_recording.terminal, model);
}
