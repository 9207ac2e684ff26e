// Test entry point shared by every test binary: a QApplication on the offscreen
// platform (widget tests need one) and the C.UTF-8 locale (a UTF-8 character type for
// libarchive and iconv).
// Each test runs as a process of its own: the stand-in servers they start copy the demo
// database from the build folder's cache ("demo-cache") instead of building it each time.
#include <gtest/gtest.h>

#include <QApplication>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // One locale wherever the tests run (test discovery drops all but the first of
    // several environment entries, so the binaries set it themselves).
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LC_CTYPE", "C.UTF-8", 1);
    if (!std::getenv("QEL_DEMO_CACHE")) {
        char exe[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            std::string dir(exe, static_cast<size_t>(n));
            dir.resize(dir.rfind('/'));                      // build/bin
            setenv("QEL_DEMO_CACHE", (dir + "/../demo-cache").c_str(), 1);
        }
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
