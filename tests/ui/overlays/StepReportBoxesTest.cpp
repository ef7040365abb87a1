// The step-response report beside a set point change's marker on the temperature graph: live
// while the response goes on, folded and opened by a click, exported as text from the menu.

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ChartMenu.h"
#include "FakeSettings.h"
#include "Form1Fixture.h"
#include "GraphChart.h"
#include "SaveFolder.h"
#include "ScriptedBandDialog.h"
#include "ScriptedFileDialogService.h"
#include "SettlingBand.h"
#include "StepReport.h"
#include "StepReportBoxes.h"

namespace pidterm::test {
namespace {

class StepReports : public Form1Fixture {
protected:
    // Five samples at 60, a SAVE of 80, then a rise of 5 degrees a sample to 80.
    void SetUp() override {
        regulator.params[ParamField::T] = "60";
        regulator.params[ParamField::RR] = "5";
        for (const char* t : {"60", "60", "60", "60", "60", "65", "70", "75", "80", "80"})
            regulator.samples.push_back(std::string(t) + " 0 0 0 0 ");
        form = MakeForm();
        form->Connect_Button->click();
        tForm->AttachChartMenu({files, messages, saveFolder});
        form->T_CheckBox->setChecked(true);
        Run(5);
        form->T_Edit->setText("80");
        form->Save_Button->click();
    }

    void Run(int samples) {
        form->Start_Button->click();
        for (int i = 0; i < samples; ++i)
            form->Timer1Timer();
        form->Stop_Button->click();
    }

    const std::vector<StepReportBoxes::DrawnBox>& Drawn() const {
        tForm->Chart1->replot();
        return tForm->Reports()->DrawnBoxes();
    }

    QTemporaryDir folder;
    ScriptedFileDialogService files{log};
    SaveFolder saveFolder{folder.path()};
    std::unique_ptr<TForm1> form;
};

TEST_F(StepReports, ABoxBesideTheChangeFollowsTheResponseAsItGoesOn) {
    Run(2);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0].lines.value(0), QStringLiteral("Step 60.0 → 80.0 ▾"));
    EXPECT_EQ(Drawn()[0].lines.value(1), QStringLiteral("Rise 10–90 %: not reached"));
    // Beside the marker between samples 4 and 5: right of it where the box fits, else left (the
    // box's width follows the font, which differs from system to system).
    const GraphChart& chart = *tForm->Chart1;
    const double marker = chart.xAxis->coordToPixel(4.5);
    EXPECT_TRUE(Drawn()[0].box.left() > marker || Drawn()[0].box.right() < marker)
        << Drawn()[0].box.left() << " to " << Drawn()[0].box.right() << ", marker " << marker;

    // The fake clock moves 200 ms at each reading: the step counts from SET_T's acknowledgement
    // plus the one reading between (the save's end), the first sample comes 0.6 s later (the
    // timeline's reading of the save, STOP and START). 10 % (62) passed 0.24 s after the step,
    // 90 % (78) 1.52 s after.
    Run(3);
    EXPECT_EQ(Drawn()[0].lines.value(1), QStringLiteral("Rise 10–90 %: 1.3 s"));
}

TEST_F(StepReports, AClickFoldsTheBoxToItsFirstLineAndAnotherOpensIt) {
    Run(5);
    const QRectF box = Drawn().at(0).box;
    QTest::mouseClick(tForm->Chart1, Qt::LeftButton, {}, box.center().toPoint());
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0].lines, QStringList{QStringLiteral("Step 60.0 → 80.0 ▸")});
    EXPECT_TRUE(tForm->Chart1->FollowsPoints());  // no zoom started

    QTest::mouseClick(tForm->Chart1, Qt::LeftButton, {}, Drawn()[0].box.center().toPoint());
    EXPECT_GT(Drawn()[0].lines.size(), 1);
}

TEST_F(StepReports, TheMenuExportsEveryReportAsText) {
    Run(5);
    const QString path = folder.filePath(QStringLiteral("report"));
    files.answers.push_back({path, {}});
    tForm->ContextMenu()->ExportStepReport();

    QFile file(path + QStringLiteral(".txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    ASSERT_EQ(form->Timeline().Steps().Reports().size(), 1u);
    EXPECT_EQ(text, StepReportText(form->Timeline().Steps().Reports()[0]));
    EXPECT_NE(text.find("Set point change at sample 5: 60.00 -> 80.00"), std::string::npos) << text;
}

TEST_F(StepReports, ABandChosenFromTheMenuHoldsFromTheNextChangeOn) {
    FakeSettings settings;
    ScriptedBandDialog dialog;
    SettlingBandChoice band(settings, dialog, [this](const StepResponseSettings& chosen) {
        form->SetStepResponseSettings(chosen);
    });
    tForm->AttachChartMenu({files, messages, saveFolder, nullptr, &band});
    Run(5);  // 65 to 80 after the SAVE of 80
    StepResponseSettings wide;
    wide.bandFraction = 0.25;
    wide.bandMinimum = 0;
    dialog.answers.push_back(wide);
    ChartMenu& menu = *tForm->ContextMenu();
    menu.Open(QPoint(0, 0));
    QAction* action = menu.Action(QStringLiteral("Settling band…"));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isVisible());
    action->trigger();
    menu.Menu()->hide();
    ASSERT_EQ(dialog.asked.size(), 1u);

    form->T_Edit->setText("70");
    form->Save_Button->click();
    Run(1);
    const auto reports = form->Timeline().Steps().Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_DOUBLE_EQ(reports[0].band, 0.5);        // 2 % of 20 is under the least, 0.5
    EXPECT_DOUBLE_EQ(reports[1].band, 0.25 * 10);  // a quarter of the step from 80 to 70
    EXPECT_DOUBLE_EQ(settings.numbers[SettlingBand::kPercentKey], 25);
}

// Each report in full, one after the other, parted by an empty line.
TEST_F(StepReports, TwoReportsAreExportedPartedByAnEmptyLine) {
    Run(5);  // 65 to 80 after the SAVE of 80
    form->T_Edit->setText("70");
    form->Save_Button->click();
    Run(1);
    const QString path = folder.filePath(QStringLiteral("two"));
    files.answers.push_back({path, {}});
    tForm->ContextMenu()->ExportStepReport();

    QFile file(path + QStringLiteral(".txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    const std::size_t second = text.find("Set point change at sample 10: 80.00 -> 70.00");
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("Set point change at sample 5: 60.00 -> 80.00")) << text;
    EXPECT_EQ(text.substr(second - 2, 2), "\n\n") << text;
    EXPECT_EQ(text.find("\n\n"), second - 2) << text;   // no other empty line
    EXPECT_TRUE(text.ends_with("samples)\n")) << text;  // the running one's last line, once
    EXPECT_FALSE(text.ends_with("\n\n")) << text;
}

}  // namespace
}  // namespace pidterm::test
