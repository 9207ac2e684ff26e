// A new background colour through the form style with twelve open forms of 200 controls
// each (panels, group boxes, edits, status bars, grids), against setting the palette of the
// same widgets directly. Goal: under 100 ms in all.
#include "bench/bench_widgets.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/panel.h"
#include "controls/skin/skin_data.h"
#include "controls/skin/status_bar.h"
#include "framework/dm.h"
#include "framework/form_style.h"
#include "platform/vcl/widgets/qt_color.h"

#include <memory>
#include <vector>

namespace
{

// 200 controls: 20 panels holding 5 edits each, 20 group boxes, a frame of 50 edits, 8 grids,
// a status bar.
void addControls(QWidget *form)
{
    for (int i = 0; i < 20; ++i) {
        auto *panel = new TkivPanel(form);
        for (int j = 0; j < 5; ++j)
            new TkivEdit(panel);
    }
    for (int i = 0; i < 20; ++i)
        new TkivGroupbox(form);
    auto *frame = new TFrame(form);
    for (int i = 0; i < 50; ++i)
        new TkivEdit(frame);
    for (int i = 0; i < 8; ++i)
        new TkivInputGrid(form);
    new TkivStatusBar(form);
}

void BM_BackgroundColourTwelveForms(benchmark::State &state)
{
    TkivSkinData skin;
    TkivFormStyle style;
    style.setQelSkinData(&skin);
    std::vector<std::unique_ptr<QWidget>> forms;
    for (int i = 0; i < 12; ++i) {
        forms.push_back(std::make_unique<QWidget>());
        addControls(forms.back().get());
        forms.back()->resize(800, 600);
        forms.back()->show();
    }
    QCoreApplication::processEvents();
    TColor colour = 0xD8E9EC;
    double styled = 0, direct = 0;
    for (auto _ : state) {
        colour ^= 0x000101;
        styled = qelbench::msOf([&] { style.setQelBackGroundColor(colour); });
        direct = qelbench::msOf([&] {
            const QColor c = ToQColor(colour ^ 0x010000);
            for (auto &f : forms)
                for (QWidget *w : f->findChildren<QWidget *>()) {
                    QPalette pal = w->palette();
                    pal.setColor(QPalette::Window, c);
                    w->setPalette(pal);
                }
        });
    }
    state.counters["style_ms"] = styled; // goal: < 100
    state.counters["palette_ms"] = direct;
    state.counters["ratio"] = styled / direct;
}

BENCHMARK(BM_BackgroundColourTwelveForms)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return qelbench::runWidgetBenchmarks(argc, argv);
}
