// Takes pictures of the Settings dialog as it first opens, on a real X display (run it under Xvfb with the
// screen size and QT_SCALE_FACTOR to show):
//   velloric_settings_shots OUTPUT_DIR PROGRAM_DIR NAME
// writes settings-NAME.png (the General page) and settings-profiles-NAME.png (the Profiles page showing
// "Keep Original (MKV)"). A copy of PROGRAM_DIR's profiles is used, with fresh preferences.
#include "profiles/ui/SettingForm.h"
#include "support/ProgramFolder.h"
#include "support/ScreenShots.h"
#include "tasks/AppContext.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <cstdio>

namespace {

class THost : public TSettingsHost {
public:
    explicit THost(QString outputDir) : FOutputDir(std::move(outputDir)) {}
    QString OutputDirText() const override { return FOutputDir; }
    void SetOutputDirText(const QString& text) override { FOutputDir = text; }
    QString SelectedProfileText() const override { return "Keep Original (MKV)"; }
    int SelectedProfileIndex() const override { return Index; }
    void ReloadProfile() override {}
    int Index = -1;

private:
    QString FOutputDir;
};

// A message (a profile that cannot be read, say) is printed rather than waited for.
class TPrintAnswers : public Dialogs::TAnswerer {
public:
    Dialogs::TAnswer Message(const Dialogs::TRequest& request) override {
        std::fprintf(stderr, "message: %s: %s\n", qPrintable(request.Caption), qPrintable(request.Text));
        return Dialogs::TAnswer::No;
    }
    QString Path(const Dialogs::TRequest&) override { return {}; }
};

// The dialog's own area of the screen, where it opens in the middle of the screen.
bool Shoot(const QWidget& dialog, const QString& path) {
    Wait(500);
    const QRect area = dialog.frameGeometry();
    return SaveShot(dialog.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()), path);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: velloric_settings_shots OUTPUT_DIR PROGRAM_DIR NAME\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    const TProgramFolder program(TProgramFolder::Real, source);
    TPrintAnswers answers;
    Dialogs::SetAnswerer(&answers);

    TAppContext context;
    context.SetProgramDir(program.Path);
    THost host(QDir::homePath() + "/Videos/");
    const QStringList profiles = context.Paths.ProfileNames();
    host.Index = int(profiles.indexOf("Keep Original (MKV)"));
    TSettingForm form(context, host, profiles);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    form.ShowGeneralPage();
    Wait(200);
    form.move(screen.center() - form.rect().center());
    std::fprintf(stderr, "screen %dx%d (logical), dialog %dx%d\n", screen.width(), screen.height(),
                 form.width(), form.height());
    bool ok = Shoot(form, outDir + "/settings-" + name + ".png");
    form.ShowProfilesPage();
    ok = Shoot(form, outDir + "/settings-profiles-" + name + ".png") && ok;
    form.btnCancelClick();
    return ok ? 0 : 1;
}
