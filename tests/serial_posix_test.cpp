// The serial ports on POSIX: pseudo-terminals, FIFOs, plain files and the
// built-in line, with a fake clock so pacing is observed without waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "console/error_reason.h"
#include "console/headless_console.h"
#include "output/line_clock.h"
#include "output/output_channel.h"
#include "output/serial_posix.h"

namespace {
// Every sleep returns `overshoot` after its deadline, as a real one does, so
// a schedule that added the character time to the wake-up time would drift.
struct FakeClock {
    int64_t now;
    int64_t overshoot;
    std::vector<int64_t> deadlines;  // of every sleep, in order
};
FakeClock g_fake;
int64_t fake_now(void*) { return g_fake.now; }
void fake_sleep_until(void*, int64_t deadline) {
    g_fake.deadlines.push_back(deadline);
    g_fake.now = std::max(g_fake.now, deadline) + g_fake.overshoot;
}
const LineClock kFakeClock{fake_now, fake_sleep_until, nullptr};

constexpr int64_t kSecond = 1'000'000'000;

struct Pty {
    int master = -1;
    std::string slave;
};

Pty open_pty() {
    Pty p;
    p.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return p;
    char name[128];
    if (ptsname_r(p.master, name, sizeof name) == 0) p.slave = name;
    return p;
}

// Reads up to `want` bytes from `fd`, giving up after about two seconds.
std::string read_bytes(int fd, size_t want) {
    std::string got;
    for (int tries = 0; tries < 40 && got.size() < want; ++tries) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 50) <= 0) continue;
        char buf[256];
        const ssize_t n = read(fd, buf, std::min(sizeof buf, want - got.size()));
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

void send_text(const std::string& text) {
    for (const char c : text) send_code(static_cast<uint8_t>(c));
}

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_console_install();
        reset_output_channel();
        unsetenv("VTXED_COM1");
        unsetenv("VTXED_COM2");
        g_fake = FakeClock{1000 * kSecond, 0, {}};
        line_clock_set(&kFakeClock);
        char templ[] = "/tmp/vtxserialXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        serial_ports_close();
        line_clock_set(nullptr);
        unsetenv("VTXED_COM1");
        unsetenv("VTXED_COM2");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Opens the ports with VTXED_COM1 set to `path` and initialises COM1.
    void open_com1(const std::string& path) {
        setenv("VTXED_COM1", path.c_str(), 1);
        std::string error;
        ASSERT_TRUE(serial_ports_open(error)) << error;
        init_port();
    }
    std::string dir_;
};

// --- pacing -----------------------------------------------------------------

struct PaceCase {
    uint8_t params;
    int bytes;
    int64_t expected_ns;  // schedule the run requests
};

TEST_F(SerialTest, BuiltInLineKeepsAnAbsoluteScheduleAtTheInitialisedRate) {
    const PaceCase cases[] = {
        {0x9A, 120, kSecond},             // 1200 7E1: 10 bits, 120 bytes a second
        {0xDA, 120, kSecond / 4},         // 4800 7E1
        {0x07, 10, kSecond},              // 110 8N2: 11 bits a byte
        {0x9A, 12'000, 100 * kSecond},    // a long run does not drift either
    };
    std::string error;
    ASSERT_TRUE(serial_ports_open(error)) << error;
    g_fake.overshoot = 300'000;  // 0.3 ms late on every wake-up
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "params 0x" << std::hex << int(c.params) << std::dec << ", "
                                        << c.bytes << " bytes");
        serial_port_init(0, c.params);
        g_fake.now += 10 * kSecond;  // idle before the run
        g_fake.deadlines.clear();
        const int64_t start = g_fake.now;
        for (int i = 0; i < c.bytes; ++i) send_code(0x41);
        ASSERT_EQ(g_fake.deadlines.size(), static_cast<size_t>(c.bytes));
        EXPECT_EQ(g_fake.deadlines.back() - start, c.expected_ns);
        const int mid = c.bytes / 2;
        EXPECT_EQ(g_fake.deadlines[static_cast<size_t>(mid - 1)] - start, c.expected_ns * mid / c.bytes);
    }
    EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(SerialTest, ScheduleCatchesUpJitterButRestartsAfterAPause) {
    std::string error;
    ASSERT_TRUE(serial_ports_open(error)) << error;
    init_port();
    const int64_t byte_ns = kSecond / 120;  // 1200 7E1, rounded down
    const int64_t start = g_fake.now;
    send_code(0x41);
    EXPECT_EQ(g_fake.deadlines.back(), start + byte_ns);

    // 20 ms late: still the same run. The bytes that fit in the lateness go
    // at once; the first sleep is to the end of the fourth byte time.
    g_fake.now += 20'000'000;
    const size_t sleeps = g_fake.deadlines.size();
    send_text("BCD");
    ASSERT_EQ(g_fake.deadlines.size(), sleeps + 1);
    EXPECT_EQ(g_fake.deadlines.back(), start + 4 * kSecond / 120);

    // Stopped for five seconds: a new run starts now, no burst to catch up.
    g_fake.now += 5 * kSecond;
    const int64_t resumed = g_fake.now;
    send_code(0x43);
    EXPECT_EQ(g_fake.deadlines.back(), resumed + byte_ns);
}

// --- settings ---------------------------------------------------------------

TEST_F(SerialTest, UnsetOrEmptySettingIsTheBuiltInLine) {
    setenv("VTXED_COM2", "", 1);
    std::string error;
    ASSERT_TRUE(serial_ports_open(error)) << error;
    init_port();
    send_text("AB");
    EXPECT_EQ(serial_port_label(0), "interne 1200 7E1");
    EXPECT_EQ(serial_port_label(1), "interne 1200 7E1");
    EXPECT_FALSE(serial_port_failed(0));
    EXPECT_EQ(serial_port_label(2), "");
    EXPECT_EQ(headless_beeps(), 0);
    EXPECT_EQ(g_output.byte_count, 2);
}

TEST_F(SerialTest, PathThatCannotBeOpenedAtStartIsRefusedWithPathAndReason) {
    struct Case {
        const char* setting;
        std::string path;
        int err;
    };
    const Case cases[] = {
        {"VTXED_COM1", dir_ + "/missing/ttyUSB9", ENOENT},
        {"VTXED_COM2", dir_ + "/absent/file.bin", ENOENT},
        {"VTXED_COM1", "/dev/vtxed-no-such-adapter", ENOENT},
        {"VTXED_COM1", dir_, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        unsetenv("VTXED_COM1");
        unsetenv("VTXED_COM2");
        setenv(c.setting, c.path.c_str(), 1);
        std::string error;
        EXPECT_FALSE(serial_ports_open(error));
        EXPECT_NE(error.find(c.setting), std::string::npos) << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(error_reason(c.err)), std::string::npos) << error;
    }
}

// --- pseudo-terminals -------------------------------------------------------

TEST_F(SerialTest, PtyReceivesEveryByteAtTheInitialisedSpeed) {
    Pty pty = open_pty();
    ASSERT_FALSE(pty.slave.empty());
    open_com1(pty.slave);
    EXPECT_EQ(serial_port_label(0), pty.slave + " 1200 7E1");

    // Raw output: no CR/LF translation; codes are sent as their low 8 bits.
    for (const int code : {0x11, 0x1B, 0x41, 0x0A, 0x0D, 0x111}) send_code(code);
    EXPECT_EQ(read_bytes(pty.master, 6), std::string("\x11\x1B\x41\x0A\x0D\x11"));
    EXPECT_FALSE(serial_port_failed(0));
    EXPECT_EQ(headless_beeps(), 0);

    // The pseudo-terminal keeps the speed (it forces 8N1, so only the speed
    // can be read back).
    const int probe = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(probe, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B1200));
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    serial_port_init(0, 0xE3);
    ASSERT_EQ(tcgetattr(probe, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(serial_port_label(0), pty.slave + " 9600 8N1");
    close(probe);

    // Bytes from the terminal come back through read_port_byte.
    ASSERT_EQ(write(pty.master, "Z", 1), 1);
    uint8_t got = 0;
    for (int tries = 0; tries < 200 && got == 0; ++tries) {
        got = read_port_byte();
        if (got == 0) usleep(5'000);
    }
    EXPECT_EQ(got, 'Z');
    close(pty.master);
}

// What the terminal sends: a raw tty that holds nothing reads as nothing (not
// as a hang-up), a byte arrives within the wait, and a master that goes away
// is a lost line: the port closes, its descriptor leaves the key wait.
TEST_F(SerialTest, ReceivingFromATty) {
    Pty pty = open_pty();
    ASSERT_FALSE(pty.slave.empty());
    open_com1(pty.slave);
    ASSERT_GE(line_input_fd(0), 0);
    EXPECT_TRUE(serial_port_hears(0));
    EXPECT_EQ(line_receive(0, 0), LINE_NOTHING);
    EXPECT_EQ(line_receive(0, 30), LINE_NOTHING);
    ASSERT_EQ(write(pty.master, "\x13\x41", 2), 2);
    EXPECT_EQ(line_receive(0, 1000), 0x13);
    EXPECT_EQ(line_receive(0, 1000), 0x41);
    close(pty.master);
    int got = LINE_NOTHING;
    for (int tries = 0; tries < 20 && got == LINE_NOTHING; ++tries) got = line_receive(0, 50);
    EXPECT_EQ(got, LINE_LOST);
    EXPECT_TRUE(serial_port_failed(0));
    EXPECT_EQ(line_input_fd(0), -1);
    EXPECT_EQ(line_receive(0, 0), LINE_NOTHING);
}

// The built-in line answers as the built-in terminal, a file never.
TEST_F(SerialTest, TheBuiltInLineAnswersAndAFileDoesNot) {
    std::string error;
    ASSERT_TRUE(serial_ports_open(error)) << error;
    init_port();
    EXPECT_TRUE(serial_port_hears(0));
    EXPECT_EQ(line_input_fd(0), -1);
    for (uint8_t b : {0x1B, 0x39, 0x74}) line_send_raw(0, b);
    std::string reply;
    for (int b = line_receive(0, 0); b >= 0; b = line_receive(0, 0)) reply.push_back(static_cast<char>(b));
    EXPECT_EQ(reply, "\x1B\x3A\x75\x64");
    serial_ports_close();

    open_com1(dir_ + "/line");
    EXPECT_FALSE(serial_port_hears(0));
    for (uint8_t b : {0x1B, 0x39, 0x74}) line_send_raw(0, b);
    EXPECT_EQ(line_receive(0, 0), LINE_NOTHING);
}

TEST_F(SerialTest, AnUnknownBuiltInModelIsRefusedAtOpening) {
    setenv("VTXED_BUILTIN_MODEL", "3", 1);
    std::string error;
    EXPECT_FALSE(serial_ports_open(error));
    EXPECT_NE(error.find("VTXED_BUILTIN_MODEL"), std::string::npos) << error;
    unsetenv("VTXED_BUILTIN_MODEL");
}

TEST_F(SerialTest, LockedDeviceIsAnOpenFailure) {
    Pty pty = open_pty();
    ASSERT_FALSE(pty.slave.empty());
    const int holder = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    setenv("VTXED_COM1", pty.slave.c_str(), 1);
    std::string error;
    EXPECT_FALSE(serial_ports_open(error));
    EXPECT_NE(error.find(pty.slave), std::string::npos) << error;
    EXPECT_NE(error.find("est pris par un autre programme"), std::string::npos) << error;
    close(holder);
    close(pty.master);
}

TEST_F(SerialTest, HangUpBeepsOnceAndInitPortReopensTheDevice) {
    // The setting names a link, as udev does for an adapter: plugging it back
    // makes the same name point at the new device.
    const std::string link = dir_ + "/com1";
    Pty first = open_pty();
    ASSERT_FALSE(first.slave.empty());
    ASSERT_EQ(symlink(first.slave.c_str(), link.c_str()), 0);
    open_com1(link);
    send_code(0x41);
    EXPECT_EQ(read_bytes(first.master, 1), "A");

    close(first.master);  // hang-up
    for (int i = 0; i < 10; ++i) send_code(0x42);
    EXPECT_TRUE(serial_port_failed(0));
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(g_output.byte_count, 11);  // counted whether taken or not

    Pty second = open_pty();
    ASSERT_FALSE(second.slave.empty());
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(second.slave.c_str(), link.c_str()), 0);
    g_output.port_number = 0;  // F5
    init_port();
    EXPECT_FALSE(serial_port_failed(0));
    send_code(0x43);
    EXPECT_EQ(read_bytes(second.master, 1), "C");

    // Hung up again, and initialised before any send found out: the settings
    // do not take on the dead device, so it is reopened at once.
    close(second.master);
    Pty third = open_pty();
    ASSERT_FALSE(third.slave.empty());
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(third.slave.c_str(), link.c_str()), 0);
    init_port();
    send_code(0x44);
    EXPECT_EQ(read_bytes(third.master, 1), "D");
    EXPECT_EQ(headless_beeps(), 1);

    // Each initialisation arms the beep again.
    close(third.master);
    send_code(0x45);
    send_code(0x46);
    EXPECT_EQ(headless_beeps(), 2);
}

TEST_F(SerialTest, InitPortKeepsAnOpenLineOpen) {
    // Closing would give a FIFO's reader end of file, and hang up a tty.
    Pty pty = open_pty();
    ASSERT_FALSE(pty.slave.empty());
    const std::string fifo = dir_ + "/line";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string file = dir_ + "/capture.bin";
    std::fclose(std::fopen(file.c_str(), "wb"));

    for (const std::string& path : {pty.slave, fifo, file}) {
        SCOPED_TRACE(path);
        open_com1(path);
        const int watch = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_CLOSE_WRITE), 0);
        init_port();                // what the start does after opening
        serial_port_init(0, 0xE3);  // and a change of format
        char events[1024];
        EXPECT_LT(read(watch, events, sizeof events), 0) << "the line was closed";
        EXPECT_FALSE(serial_port_failed(0));
        close(watch);
        serial_ports_close();
    }
    close(reader);
    close(pty.master);
}

TEST_F(SerialTest, InitOfTheSecondPortLeavesTheFirstAlone) {
    Pty pty = open_pty();
    ASSERT_FALSE(pty.slave.empty());
    open_com1(pty.slave);
    g_output.port_number = 1;  // F6: COM2 is the built-in line
    init_port();
    send_code(0x41);
    EXPECT_EQ(read_bytes(pty.master, 1), "A");
    EXPECT_EQ(serial_port_label(0), pty.slave + " 1200 7E1");
    close(pty.master);
}

// --- FIFOs and plain files --------------------------------------------------

TEST_F(SerialTest, FifoWithoutReaderNeitherBlocksNorStopsAndALateReaderGetsLaterBytes) {
    const std::string fifo = dir_ + "/line";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    open_com1(fifo);
    EXPECT_TRUE(serial_port_failed(0));

    for (int i = 0; i < 5; ++i) send_code(0x30 + i);  // returns: nobody listens
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(g_output.byte_count, 5);

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    send_text("AB");
    EXPECT_FALSE(serial_port_failed(0));
    EXPECT_EQ(read_bytes(reader, 2), "AB");

    // The reader leaves: the write fails (no SIGPIPE ends the program).
    close(reader);
    send_text("C");
    EXPECT_TRUE(serial_port_failed(0));
    EXPECT_EQ(headless_beeps(), 1);

    const int again = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(again, 0);
    send_text("D");
    EXPECT_EQ(read_bytes(again, 1), "D");
    close(again);
}

TEST_F(SerialTest, FifoWhoseReaderStopsReadingDropsBytesWithoutBlocking) {
    const std::string fifo = dir_ + "/line";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    open_com1(fifo);
    const long capacity = fcntl(reader, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    for (long i = 0; i < capacity + 10; ++i) send_code(0x41);
    EXPECT_TRUE(serial_port_failed(0));
    EXPECT_EQ(headless_beeps(), 1);
    close(reader);
}

TEST_F(SerialTest, PlainFileIsAppendedTo) {
    const std::string file = dir_ + "/capture.bin";
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("x", f);
        std::fclose(f);
    }
    open_com1(file);
    send_text("AB");
    init_port();
    send_text("C");
    EXPECT_EQ(serial_port_label(0), file + " 1200 7E1");
    EXPECT_FALSE(serial_port_failed(0));

    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "xABC");
}

TEST_F(SerialTest, PathOfNoFileYetIsCreatedAndWrittenAsAFile) {
    const std::string file = dir_ + "/new.bin";
    open_com1(file);
    send_text("AB");
    EXPECT_FALSE(serial_port_failed(0));
    EXPECT_EQ(headless_beeps(), 0);
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "AB");
}
}  // namespace
