/*
 * Turns the command line into switches on one record shared by the whole process. Parsing merges
 * into the values already held, so defaults and earlier calls count. The application object must
 * exist before its arguments are fetched.
 */
#include "framework/StartOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

StartOptions &StartOptions::instance()
{
    static StartOptions options;
    return options;
}

void StartOptions::parse()
{
    parse(QCoreApplication::arguments());
}

void StartOptions::parse(const QStringList &arguments)
{
    const QCommandLineOption optCalibration(QStringLiteral("calibration"),
                                            QStringLiteral("Страницы и процедуры градуировки НАВУ."));
    const QCommandLineOption optNoCalibration(QStringLiteral("no-calibration"),
                                              QStringLiteral("Без градуировки НАВУ, даже с --calibration."));
    const QCommandLineOption optOneWireGrad(QStringLiteral("onewiregrad"),
                                            QStringLiteral("Страницы градуировки датчиков 1-Wire."));
    const QCommandLineOption optW(QStringLiteral("w"), QStringLiteral("То же, что --onewiregrad."));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("АРМ НАВУ-7700"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(optCalibration);
    parser.addOption(optNoCalibration);
    parser.addOption(optOneWireGrad);
    parser.addOption(optW);
    // Ends the program itself for --help, --version or a bad option, so the code below sees
    // accepted arguments.
    parser.process(arguments);

    calibration = calibration || parser.isSet(optCalibration);
    // Applied after the line above, so --no-calibration wins in either order: with both options
    // given the flag becomes true, then false.
    calibration = calibration && !parser.isSet(optNoCalibration);
    onewiregrad = onewiregrad || parser.isSet(optOneWireGrad) || parser.isSet(optW);
}
