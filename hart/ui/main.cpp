#include "framework/QtTranslations.h"
#include "framework/TerminationSignal.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartHandler.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/StartOptions.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/UiStyle.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

// The device pages' library offers registerPages(), which hands the shell the page
// class of each page id; without it every page is a plain titled page.
#if __has_include("hart/pages/PageRegistration.h")
#include "hart/pages/PageRegistration.h"
#define NAVU_HART_HAS_PAGES 1
#endif

using namespace NavuHart;

namespace {

// The workstation that started the program reads what its leaving ended or could not end
// from its standard output: one marked line of UTF-8, the text's line breaks escaped.
void writeLeavingRecord(const QString &text)
{
    if (text.isEmpty())
        return;
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    const QByteArray line = "\nNAVU_HART leaving: " + escaped.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // A write past the file-size limit then fails and is reported, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A terminate request that comes while the program starts is served once it runs.
    TerminationSignal::catchEarly();
    // Nothing here draws with OpenGL; without this, Qt's X11 platform would load the OpenGL
    // libraries (a software renderer where there is no GPU) for nothing. A user's choice stays.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NAVU_HART"));
    QtTranslations::install(&app);
    const StartOptions options = StartOptions::parse(QApplication::arguments());
    if (options.colourMode >= 0)
        UiPalette::setMode(options.colourMode);

#ifdef NAVU_HART_HAS_PAGES
    registerPages();
#endif

    // The link's ports may be moved (tests run beside other programs on the fixed ones).
    const QStringList ports = qEnvironmentVariable("NAVU_HART_LINK_PORTS").split(QLatin1Char(':'));
    if (ports.size() == 2) {
        bool ownOk = false, peerOk = false;
        const uint own = ports.at(0).toUInt(&ownOk), peer = ports.at(1).toUInt(&peerOk);
        if (ownOk && peerOk && own > 0 && own <= 65535 && peer > 0 && peer <= 65535)
            ExternalCommandHandler::setPorts(quint16(own), quint16(peer));
    }

    int result = 0;
    {
        MainMenu window;
        HartHandler *engine = HartHandler::instance();
        // The program ends as its window closes, which waits for what the engine ends on the
        // device; a terminate request (the workstation's end of the program) closes it so.
        TerminationSignal::install(&window, [&window] { window.close(); });
        bool hasWindow = true;
        switch (options.mode) {
        case StartOptions::ReadDevice:
            QObject::connect(&window, SIGNAL(init_read_n(int, bool)), engine,
                             SLOT(onRePollDevAction(int, bool)));
            emit window.init_read_n(options.address, true);
            hasWindow = false;
            break;
        case StartOptions::ReadPv:
            QObject::connect(&window, SIGNAL(init_readpv(int, bool)), engine, SLOT(ReadPVAndExit(int, bool)));
            emit window.init_readpv(options.address, true);
            hasWindow = false;
            break;
        case StartOptions::Search:
            QObject::connect(&window, SIGNAL(init_search(bool)), engine, SLOT(SearchAndExit(bool)));
            emit window.init_search(true);
            TabHandler::instance()->setExitOnBack(true);
            break;
        case StartOptions::Interactive:
            break;
        }
        if (hasWindow) {
            if (!options.offscreen)
                window.show();
            window.createWinId();
            ExternalCommandHandler *link = ExternalCommandHandler::instance();
            link->setWindowId(qint64(quint64(window.winId())));
            link->send(5);
        }
        window.raise();
        result = app.exec();
        // The engine's log line has put it on standard error already (read where nobody
        // reads the standard output: a program started by hand).
        if (engine)
            writeLeavingRecord(engine->leavingMessage());
    }
    return result;
}
