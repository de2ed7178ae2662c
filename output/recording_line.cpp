/*
 * Appends each init and byte from the output channel to one global record, which starts empty at
 * every install.
 */
#include "output/recording_line.h"

#include "output/output_channel.h"

RecordingLine g_recording;

namespace {
void rec_init(void*, int port, uint8_t params) { g_recording.inits.push_back({port, params}); }
// Both vectors grow together, so sent[i] went out on ports[i].
void rec_send(void*, int port, uint8_t byte) {
    g_recording.sent.push_back(byte);
    g_recording.ports.push_back(port);
}
int rec_receive(void*, int) { return -1; }
const SerialBackend kRecording{rec_init, rec_send, rec_receive, nullptr};
}  // namespace

void recording_line_install() {
    g_recording = RecordingLine{};
    output_set_backend(&kRecording);
}
