// Times a volume load of the real program from outside it, as a user sees
// it: starts the program on a volume and watches the X server from a
// connection of its own (every ~15 ms: the mapped windows and the main
// window's pixels).
//
//   load_timing picture [options] -- PROGRAM VOLUME.dat
//     when the loaded volume's picture shows: the window's pixels (status
//     bar left out) from then on equal to the settled picture, with no
//     "Please Wait" box mapped (picture_ms), or outside the place where
//     the box stands or stood (around_box_ms: for a box left standing over
//     the new picture); and when the box came and went for good;
//   load_timing cancel [options] -- PROGRAM VOLUME.dat
//     also clicks the box's "Cancel" a while after it is painted with its
//     first label (the read) and times the box's answer: from the click to
//     the box mapped and painted with another label (click_to_next_ms).
//     bar_at_click is how far the read had come: near 1, the read ended by
//     itself rather than by the click.
//
// Prints one line of key=value pairs a run: times in ms from the fork
// ("none": never), load1 the 1-minute load average at the start, settled
// whether the picture came to rest (else program_exited or timeout).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QImage>

#include "load_timing/CancelClick.h"
#include "load_timing/MachineState.h"
#include "load_timing/ProgramProcess.h"
#include "load_timing/Timeline.h"
#include "load_timing/XScreen.h"

#include <unistd.h>

namespace {

const QString kBoxTitle = QStringLiteral("Please Wait");
const QString kWindowTitle = QStringLiteral("Lumigrain");   // the start of the main window's title

struct Options {
    bool cancel = false;
    std::string directory = ".";
    std::string label;
    int cancel_after_ms = 300;
    int settle_ms = 2000;
    int timeout_s = 180;
    double quiet_below = 1.0;
    int quiet_wait_s = 600;
    int status_bar_px = 24;
    int period_ms = 15;
    int touch_mib = 0;
    std::vector<std::string> read_files;
    QString shots;
    std::vector<std::string> program;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: load_timing picture|cancel [options] -- PROGRAM [ARG...]\n"
                 "  --dir DIR           the program's working directory (.)\n"
                 "  --label TEXT        printed as build=TEXT\n"
                 "  --cancel-after MS   cancel: click this long after the read stage shows (300)\n"
                 "  --settle MS         the picture is final once nothing changed this long (2000)\n"
                 "  --timeout S         longest wait for the final picture (180)\n"
                 "  --quiet-below L     first wait for a 1-minute load average below L (1.0; 0: no wait)\n"
                 "  --quiet-wait S      longest wait for it, then start anyway (600)\n"
                 "  --status-bar PX     rows at the window's bottom left out (24)\n"
                 "  --period MS         pause between samples (15)\n"
                 "  --read-file PATH    read a file into the page cache before the start (repeatable)\n"
                 "  --touch-mib N       write to and free N MiB just before the start, so that the\n"
                 "                      program gets recently used memory (0)\n"
                 "  --shots DIR         write PNGs of the window's distinct pictures and of the box\n");
}

bool parse(int argc, char** argv, Options& o)
{
    if (argc < 2)
        return false;
    if (std::strcmp(argv[1], "cancel") == 0)
        o.cancel = true;
    else if (std::strcmp(argv[1], "picture") != 0)
        return false;
    int i = 2;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string key = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (key == "--dir")
            o.directory = value;
        else if (key == "--label")
            o.label = value;
        else if (key == "--cancel-after")
            o.cancel_after_ms = std::atoi(value);
        else if (key == "--settle")
            o.settle_ms = std::atoi(value);
        else if (key == "--timeout")
            o.timeout_s = std::atoi(value);
        else if (key == "--quiet-below")
            o.quiet_below = std::atof(value);
        else if (key == "--quiet-wait")
            o.quiet_wait_s = std::atoi(value);
        else if (key == "--status-bar")
            o.status_bar_px = std::atoi(value);
        else if (key == "--period")
            o.period_ms = std::atoi(value);
        else if (key == "--touch-mib")
            o.touch_mib = std::atoi(value);
        else if (key == "--read-file")
            o.read_files.emplace_back(value);
        else if (key == "--shots")
            o.shots = QString::fromLocal8Bit(value);
        else
            return false;
    }
    for (++i; i < argc; ++i)
        o.program.emplace_back(argv[i]);
    return !o.program.empty();
}

struct Shot {
    qint64 ms;
    bool box;
    QImage image;
};

void write_shots(const Options& o, const std::vector<Shot>& shots, const CancelClick& c)
{
    QDir().mkpath(o.shots);
    const auto path = [&](const QString& name) { return o.shots + "/" + name; };
    const std::size_t cap = 400;
    for (std::size_t i = 0; i < shots.size() && i < cap; ++i)
        shots[i].image.save(path(QString::asprintf("window-%04zu-%06lldms%s.png", i, (long long)shots[i].ms,
                                                   shots[i].box ? "-box" : "")));
    if (!c.shot_read.isNull())
        c.shot_read.save(path("box-read.png"));
    if (!c.shot_click.isNull())
        c.shot_click.save(path("box-click.png"));
    if (!c.shot_next.isNull())
        c.shot_next.save(path("box-next.png"));
}

std::string figure(qint64 ms) { return ms < 0 ? "none" : std::to_string(ms); }

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    XScreen x;
    if (!x.ok() || (o.cancel && !x.can_click())) {
        std::fprintf(stderr, "load_timing: no X display%s\n", x.ok() ? " with XTest" : "");
        return 1;
    }

    const int waited = o.quiet_below > 0 ? wait_for_load_below(o.quiet_below, o.quiet_wait_s) : 0;
    const double load = load_average_1min();
    for (const std::string& file : o.read_files)
        read_file(file);
    touch_memory(o.touch_mib);

    const auto start = std::chrono::steady_clock::now();
    const auto now = [&] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                          .count());
    };
    ProgramProcess program(o.directory, o.program);
    if (!program.started()) {
        std::perror("fork");
        return 1;
    }
    const double ticks_per_ms = double(sysconf(_SC_CLK_TCK)) / 1000.0;

    std::vector<ScreenSample> samples;
    std::vector<Shot> shots;
    std::size_t last_shot_hash = 0;
    CancelClick cancel(x, o.cancel_after_ms, o.period_ms, now);
    qint64 window_first = -1;
    QImage last_picture;
    QRect box_area;
    qint64 quiet_since = 0;
    long long cpu_at_quiet = 0;
    bool settled = false, exited = false;

    while (!settled) {
        ScreenSample s;
        s.ms = now();
        x.hold_server();
        XScreen::TopWindow window, box;
        for (const XScreen::TopWindow& w : x.mapped_windows()) {
            if (w.title.startsWith(kWindowTitle))
                window = w;
            else if (w.title == kBoxTitle)
                box = w;
        }
        QImage picture, box_picture;
        if (window.id)
            picture = x.grab(window.rect);
        if (box.id && o.cancel)
            box_picture = x.grab(box.rect);
        x.release_server();

        s.window = !picture.isNull();
        s.window_rect = window.rect;
        s.box = box.id != 0;
        s.box_rect = box.rect;
        s.picture = picture_hash(picture, o.status_bar_px);
        if (s.box)
            box_area = box.rect.translated(-window.rect.topLeft());
        s.box_area = box_area;
        s.around_box = picture_hash(picture, o.status_bar_px, box_area);
        if (s.window && window_first < 0)
            window_first = s.ms;
        last_picture = picture;
        if (!o.shots.isEmpty() && s.window) {
            const std::size_t whole = picture_hash(picture, 0);
            if (shots.empty() || whole != last_shot_hash)
                shots.push_back({s.ms, s.box, picture});
            last_shot_hash = whole;
        }
        if (o.cancel && s.window)
            cancel.follow(s.ms, box_picture, box.rect.topLeft(), picture.pixel(2, 2));

        // Settled: the window unchanged, no box, and the program idle (no
        // more than 5% of a core) for settle_ms. A program busy behind an
        // unchanged picture is not done.
        const long long cpu = program.cpu_ticks();
        if (!samples.empty() && !same_screen(samples.back(), s)) {
            quiet_since = s.ms;
            cpu_at_quiet = cpu;
        }
        const qint64 quiet = s.ms - quiet_since;
        if (double(cpu - cpu_at_quiet) > ticks_per_ms * (0.05 * double(quiet) + 20.0)) {
            quiet_since = s.ms;
            cpu_at_quiet = cpu;
        }
        settled = s.window && !s.box && s.ms - quiet_since >= o.settle_ms;
        samples.push_back(s);

        if (!program.running()) {
            exited = true;
            break;
        }
        if (s.ms > qint64(o.timeout_s) * 1000)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(o.period_ms));
    }
    program.stop();

    const PictureTimes t = judge_picture(samples, last_picture, o.status_bar_px);
    std::string line = std::string("mode=") + (o.cancel ? "cancel" : "picture");
    if (!o.label.empty())
        line += " build=" + o.label;
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, " load1=%.2f", load);
    line += buffer;
    line += " quiet_wait_s=" + (waited < 0 ? std::string("gave_up") : std::to_string(waited));
    line += " touch_mib=" + std::to_string(o.touch_mib);
    line += " window_ms=" + figure(window_first);
    line += " box_shown_ms=" + figure(t.box_shown);
    line += " box_gone_ms=" + figure(t.box_gone);
    line += " picture_ms=" + figure(settled ? t.picture : -1);
    line += " around_box_ms=" + figure(settled ? t.around_box : -1);
    if (o.cancel) {
        line += " read_box_ms=" + figure(cancel.read_box);
        line += " click_ms=" + figure(cancel.click);
        line += std::string(" read_label_at_click=") + (cancel.read_label_at_click ? "yes" : "no");
        std::snprintf(buffer, sizeof buffer, " bar_at_click=%.2f", cancel.bar_at_click);
        line += buffer;
        line += " box_unmapped_ms=" + figure(cancel.box_unmapped);
        line += " next_stage_ms=" + figure(cancel.next_stage);
        line += " click_to_next_ms=" + figure(cancel.next_stage >= 0 ? cancel.next_stage - cancel.click : -1);
        if (!cancel.failure.empty())
            line += " failure=" + cancel.failure;
    }
    line += std::string(" settled=") + (settled ? "yes" : exited ? "program_exited" : "timeout");
    const qint64 span = samples.empty() ? 0 : samples.back().ms - samples.front().ms;
    line += " samples=" + std::to_string(samples.size());
    line += " period_ms=" + std::to_string(samples.size() > 1 ? span / qint64(samples.size() - 1) : 0);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);

    if (!o.shots.isEmpty())
        write_shots(o, shots, cancel);
    return settled ? 0 : 1;
}
