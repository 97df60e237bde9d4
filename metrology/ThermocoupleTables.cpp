/*
 * Holds the polynomial coefficients and validity ranges of thirteen thermocouple types and hands
 * them out by type code. Each coefficient array is listed by rising power, and a piece table gives
 * it a range, an argument offset and a count. kTypes joins the E(t) and t(E) piece tables of a
 * type, and thermocoupleTypeSpec() returns a pointer into it. All of it is constant static data,
 * so callers may keep the pointers and must not free them. The two directions are separate fits,
 * so a change to one has to be checked against the other.
 */
#include "metrology/ThermocoupleTables.h"

// Reference functions E(t) and inverse functions t(E) of the thermocouple
// types 0..12 (S, R, B, L, E, K, N, T, J, M, A-1, A-2, A-3). The standard
// types follow IEC 60584-1 and the ITS-90 inverse functions; L, M and A-x are
// the GOST characteristics.

namespace {

// E(t) in mV for t in °C: element k multiplies t to the power k. At 100 °C the terms 0.5403 +
// 0.1259 - 0.0232 + 0.0032 - 0.0003 give 0.646 mV.
const long double kSEmf0[] = {0.000000000000E+00L,  0.540313308631E-02L,  0.125934289740E-04L,
                              -0.232477968689E-07L, 0.322028823036E-10L,  -0.331465196389E-13L,
                              0.255744251786E-16L,  -0.125068871393E-19L, 0.271443176145E-23L};
// The constant of a higher piece is a fitting term, not an EMF at 0 °C: 1.329 mV has a meaning
// only together with the other terms, between 1064.18 and 1664.5 °C.
const long double kSEmf1[] = {0.132900444085E+01L, 0.334509311344E-02L, 0.654805192818E-05L,
                              -0.164856259209E-08L, 0.129989605174E-13L};
const long double kSEmf2[] = {0.146628232636E+03L, -0.258430516752E+00L, 0.163693574641E-03L,
                              -0.330439046987E-07L, -0.943223690612E-14L};
// t(E) in °C for E in mV. The slope at zero, 184.9 °C per mV, is roughly the reciprocal of the
// 0.0054 mV per °C in kSEmf0.
const long double kSTemp0[] = {0.00000000E+00L,  1.84949460E+02L, -8.00504062E+01L, 1.02237430E+02L,
                               -1.52248592E+02L, 1.88821343E+02L, -1.59085941E+02L, 8.23027880E+01L,
                               -2.34181944E+01L, 2.79786260E+00L};
// The inverse is split at other temperatures than E(t): this set starts at 1.874 mV, about 250 °C,
// well inside the first E(t) piece.
const long double kSTemp1[] = {1.291507177E+01L,  1.466298863E+02L, -1.534713402E+01L, 3.145945973E+00L,
                               -4.163257839E-01L, 3.187963771E-02L, -1.291637500E-03L, 2.183475087E-05L,
                               -1.447379511E-07L, 8.211272125E-09L};
const long double kSTemp2[] = {-8.087801117E+01L, 1.621573104E+02L,  -8.536869453E+00L,
                               4.719686976E-01L,  -1.441693666E-02L, 2.081618890E-04L};
// Large terms cancel here: at 18.694 mV they reach several hundred thousand and sum to about
// 1768.1 °C, so shortened coefficients or float arithmetic would shift the result visibly.
const long double kSTemp3[] = {5.333875126E+04L, -1.235892298E+04L, 1.092657613E+03L, -4.265693686E+01L,
                               6.247205420E-01L};
// At 100 °C the sum is 0.647 mV, close to the 0.646 mV of type S, so a mix-up of the two types is
// hard to notice at low temperatures.
const long double kREmf0[] = {0.000000000000E+00L,  0.528961729765E-02L,  0.139166589782E-04L,
                              -0.238855693017E-07L, 0.356916001063E-10L,  -0.462347666298E-13L,
                              0.500777441034E-16L,  -0.373105886191E-19L, 0.157716482367E-22L,
                              -0.281038625251E-26L};
const long double kREmf1[] = {0.295157925316E+01L,  -0.252061251332E-02L, 0.159564501865E-04L,
                              -0.764085947576E-08L, 0.205305291024E-11L,  -0.293359668173E-15L};
const long double kREmf2[] = {0.152232118209E+03L, -0.268819888545E+00L, 0.171280280471E-03L,
                              -0.345895706453E-07L, -0.934633971046E-14L};
const long double kRTemp0[] = {0.0000000E+00L,  1.8891380E+02L, -9.3835290E+01L, 1.3068619E+02L,
                               -2.2703580E+02L, 3.5145659E+02L, -3.8953900E+02L, 2.8239471E+02L,
                               -1.2607281E+02L, 3.1353611E+01L, -3.3187769E+00L};
const long double kRTemp1[] = {1.334584505E+01L,  1.472644573E+02L, -1.844024844E+01L, 4.031129726E+00L,
                               -6.249428360E-01L, 6.468412046E-02L, -4.458750426E-03L, 1.994710149E-04L,
                               -5.313401790E-06L, 6.481976217E-08L};
const long double kRTemp2[] = {-8.199599416E+01L, 1.553962042E+02L,  -8.342197663E+00L,
                               4.279433549E-01L,  -1.191577910E-02L, 1.492290091E-04L};
const long double kRTemp3[] = {3.406177836E+04L, -7.023729171E+03L, 5.582903813E+02L, -1.952394635E+01L,
                               2.560740231E-01L};
// The linear term is negative, so E(t) first falls to about -0.0026 mV near 21 °C and is back at
// zero near 42 °C. Below that one EMF belongs to two temperatures, so an inverse cannot start from
// 0 °C.
const long double kBEmf0[] = {0.000000000000E+00L,  -0.246508183460E-03L, 0.590404211710E-05L,
                              -0.132579316360E-08L, 0.156682919010E-11L,  -0.169445292400E-14L,
                              0.629903470940E-18L};
const long double kBEmf1[] = {-0.389381686210E+01L, 0.285717474700E-01L,  -0.848851047850E-04L,
                              0.157852801640E-06L,  -0.168353448640E-09L, 0.111097940130E-12L,
                              -0.445154310330E-16L, 0.989756408210E-20L,  -0.937913302890E-24L};
// At the lower end of its range, 0.291 mV, the terms sum to about 249.9 °C, which agrees with
// kBEmf0 at 250 °C.
const long double kBTemp0[] = {9.8423321E+01L,  6.9971500E+02L,  -8.4765304E+02L,
                               1.0052644E+03L,  -8.3345952E+02L, 4.5508542E+02L,
                               -1.5523037E+02L, 2.9886750E+01L,  -2.4742860E+00L};
const long double kBTemp1[] = {2.1315071E+02L,  2.8510504E+02L,  -5.2742887E+01L,
                               9.9160804E+00L,  -1.2965303E+00L, 1.1195870E-01L,
                               -6.0625199E-03L, 1.8661696E-04L,  -2.4878585E-06L};
// The constant is not exactly zero: E(0 °C) is -0.00006 mV here and -0.00002 mV in kLEmf1, a step
// of 0.00004 mV at the joint. At -200 °C large terms of both signs cancel to -9.488 mV.
const long double kLEmf0[] = {-5.8952244e-05L, 0.063391502L,   6.7592964e-05L, 2.0672566e-07L, 5.5720884e-09L,
                              5.713386e-11L,   3.2995593e-13L, 9.923242e-16L,  1.2079584e-18L};
const long double kLEmf1[] = {-1.8656953e-05L, 0.063310975L,   6.0153091e-05L,
                              -8.0073134e-08L, 9.6946071e-11L, -3.6047289e-14L,
                              -2.4694775e-16L, 4.2880341e-19L, -2.0725297e-22L};
const long double kLTemp0[] = {0.00011573067L, 15.884573L,    0.040458554L,  0.3170064L,     0.1666128L,
                               0.051946958L,   0.0095288883L, 0.0010301283L, 6.0654431e-05L, 1.5131878e-06L};
const long double kLTemp1[] = {0.0072069422L,   15.775525L,     -0.2261183L,     0.0094286756L,
                               -0.00035394655L, 1.0050886e-05L, -1.9323678e-07L, 2.3816891e-09L,
                               -1.7130654e-11L, 5.4857331e-14L};
// High powers matter at the cold end: at -270 °C the last term alone is about 1400 mV, while the
// whole sum is near -9.8 mV. No term can be dropped.
const long double kEEmf0[] = {0.000000000000E+00L,  0.586655087080E-01L,  0.454109771240E-04L,
                              -0.779980486860E-06L, -0.258001608430E-07L, -0.594525830570E-09L,
                              -0.932140586670E-11L, -0.102876055340E-12L, -0.803701236210E-15L,
                              -0.439794973910E-17L, -0.164147763550E-19L, -0.396736195160E-22L,
                              -0.558273287210E-25L, -0.346578420130E-28L};
// The linear coefficient agrees with that of kEEmf0 to ten digits and both constants are zero, so
// neither the value nor the slope jumps at 0 °C.
const long double kEEmf1[] = {0.000000000000E+00L,  0.586655087100E-01L,  0.450322755820E-04L,
                              0.289084072120E-07L,  -0.330568966520E-09L, 0.650244032700E-12L,
                              -0.191974955040E-15L, -0.125366004970E-17L, 0.214892175690E-20L,
                              -0.143880417820E-23L, 0.359608994810E-27L};
const long double kETemp0[] = {0.0000000E+00L,  1.6977288E+01L,  -4.3514970E-01L,
                               -1.5859697E-01L, -9.2502871E-02L, -2.6084314E-02L,
                               -4.1360199E-03L, -3.4034030E-04L, -1.1564890E-05L};
const long double kETemp1[] = {0.0000000E+00L,  1.7057035E+01L,  -2.3301759E-01L, 6.5435585E-03L,
                               -7.3562749E-05L, -1.7896001E-06L, 8.4036165E-08L,  -1.3735879E-09L,
                               1.0629823E-11L,  -3.2447087E-14L};
const long double kKEmf0[] = {0.000000000000E+00L,  0.394501280250E-01L,  0.236223735980E-04L,
                              -0.328589067840E-06L, -0.499048287770E-08L, -0.675090591730E-10L,
                              -0.574103274280E-12L, -0.310888728940E-14L, -0.104516093650E-16L,
                              -0.198892668780E-19L, -0.163226974860E-22L};
// Not the whole of E(t): ThermocoupleNsx::emf() adds the exponential term. At 100 °C the
// polynomial gives 3.987 mV and the term 0.109 mV, together 4.096 mV. The slope at 0 °C needs it
// as well: 0.03892 plus 0.00053 meets the 0.03945 mV per °C of kKEmf0.
const long double kKEmf1[] = {-0.176004136860E-01L, 0.389212049750E-01L,  0.185587700320E-04L,
                              -0.994575928740E-07L, 0.318409457190E-09L,  -0.560728448890E-12L,
                              0.560750590590E-15L,  -0.320207200030E-18L, 0.971511471520E-22L,
                              -0.121047212750E-25L};
const long double kKTemp0[] = {0.0000000E+00L,  2.5173462E+01L,  -1.1662878E+00L,
                               -1.0833638E+00L, -8.9773540E-01L, -3.7342377E-01L,
                               -8.6632643E-02L, -1.0450598E-02L, -5.1920577E-04L};
const long double kKTemp1[] = {0.000000E+00L,  2.508355E+01L, 7.860106E-02L,  -2.503131E-01L, 8.315270E-02L,
                               -1.228034E-02L, 9.804036E-04L, -4.413030E-05L, 1.057734E-06L,  -1.052755E-08L};
const long double kKTemp2[] = {-1.318058E+02L, 4.830222E+01L, -1.646031E+00L, 5.464731E-02L,
                               -9.650715E-04L, 8.802193E-06L, -3.110810E-08L};
// Unlike types E and T, the linear terms of the two N pieces differ, 0.02616 against 0.02593 mV
// per °C. Both sets are zero at 0 °C, so only the slope steps there.
const long double kNEmf0[] = {0.000000000000E+00L,  0.261591059620E-01L,  0.109574842280E-04L,
                              -0.938411115540E-07L, -0.464120397590E-10L, -0.263033577160E-11L,
                              -0.226534380030E-13L, -0.760893007910E-16L, -0.934196678350E-19L};
const long double kNEmf1[] = {0.000000000000E+00L,  0.259293946010E-01L,  0.157101418800E-04L,
                              0.438256272370E-07L,  -0.252611697940E-09L, 0.643118193390E-12L,
                              -0.100634715190E-14L, 0.997453389920E-18L,  -0.608632456070E-21L,
                              0.208492293390E-24L,  -0.306821961510E-28L};
const long double kNTemp0[] = {0.0000000E+00L, 3.8436847E+01L, 1.1010485E+00L, 5.2229312E+00L,
                               7.2060525E+00L, 5.8488586E+00L, 2.7754916E+00L, 7.7075166E-01L,
                               1.1582665E-01L, 7.3138868E-03L};
const long double kNTemp1[] = {0.00000E+00L,  3.86896E+01L,  -1.08267E+00L, 4.70205E-02L,
                               -2.12169E-06L, -1.17272E-04L, 5.39280E-06L,  -7.98156E-08L};
const long double kNTemp2[] = {1.972485E+01L, 3.300943E+01L,  -3.915159E-01L,
                               9.855391E-03L, -1.274371E-04L, 7.767022E-07L};
// The longest set here, with fifteen coefficients up to t to the 14th power. Its linear
// coefficient equals that of kTEmf1, which keeps the slope continuous at 0 °C.
const long double kTEmf0[] = {
    0.000000000000E+00L, 0.387481063640E-01L, 0.441944343470E-04L, 0.118443231050E-06L, 0.200329735540E-07L,
    0.901380195590E-09L, 0.226511565930E-10L, 0.360711542050E-12L, 0.384939398830E-14L, 0.282135219250E-16L,
    0.142515947790E-18L, 0.487686622860E-21L, 0.107955392700E-23L, 0.139450270620E-26L, 0.797951539270E-30L};
const long double kTEmf1[] = {0.000000000000E+00L,  0.387481063640E-01L,  0.332922278800E-04L,
                              0.206182434040E-06L,  -0.218822568460E-08L, 0.109968809280E-10L,
                              -0.308157587720E-13L, 0.454791352900E-16L,  -0.275129016730E-19L};
const long double kTTemp0[] = {0.0000000E+00L, 2.5949192E+01L, -2.1316967E-01L, 7.9018692E-01L,
                               4.2527777E-01L, 1.3304473E-01L, 2.0241446E-02L,  1.2668171E-03L};
const long double kTTemp1[] = {0.000000E+00L,  2.592800E+01L, -7.602961E-01L, 4.637791E-02L,
                               -2.165394E-03L, 6.048144E-05L, -7.293422E-07L};
// One set serves -210 to 760 °C, so E(t) has no joint at 0 °C, though the inverse is split at 0
// mV.
const long double kJEmf0[] = {0.000000000000E+00L,  0.503811878150E-01L,  0.304758369300E-04L,
                              -0.856810657200E-07L, 0.132281952950E-09L,  -0.170529583370E-12L,
                              0.209480906970E-15L,  -0.125383953360E-18L, 0.156317256970E-22L};
// At 760 °C the terms run from -1398 to 1836 mV and sum to 42.919 mV, the EMF at which the inverse
// changes pieces too.
const long double kJEmf1[] = {0.296456256810E+03L,  -0.149761277860E+01L, 0.317871039240E-02L,
                              -0.318476867010E-05L, 0.157208190040E-08L,  -0.306913690560E-12L};
const long double kJTemp0[] = {0.0000000E+00L,  1.9528268E+01L,  -1.2286185E+00L,
                               -1.0752178E+00L, -5.9086933E-01L, -1.7256713E-01L,
                               -2.8131513E-02L, -2.3963370E-03L, -8.3823321E-05L};
const long double kJTemp1[] = {0.000000E+00L,  1.978425E+01L, -2.001204E-01L, 1.036969E-02L,
                               -2.549687E-04L, 3.585153E-06L, -5.344285E-08L, 5.099890E-10L};
const long double kJTemp2[] = {-3.11358187E+03L, 3.00543684E+02L,  -9.94773230E+00L,
                               1.70276630E-01L,  -1.43033468E-03L, 4.73886084E-06L};
// c3 is negative: the table gives E(100 °C) = 4.722 mV and E(-200 °C) = -6.154 mV.
const long double kMEmf0[] = {0.00016138L, 0.042639L, 5.032e-05L, -4.5233e-08L, -5.793e-13L};
// One set covers both signs of the EMF. At 4.722 mV it gives 99.97 °C and at 0 mV 0.09 °C, so a
// conversion there and back is not exact.
const long double kMTemp0[] = {0.092867L,  23.455L,     -0.73145L,  0.048447L,
                               0.0056717L, 0.00061855L, -0.0003551L};
// A single set spans 0 to 2500 °C. Its constant makes E(0 °C) 0.0007 mV rather than zero.
const long double kA1Emf0[] = {0.00071564735L,  0.011951905L,    1.6672625e-05L,
                               -2.8287807e-08L, 2.8397839e-11L,  -1.8505007e-14L,
                               7.3632123e-18L,  -1.6148878e-21L, 1.4901679e-25L};
// At 9.606 mV this set and kA1Temp1 both give 600 °C, so the change from one to the other shows
// practically no step.
const long double kA1Temp0[] = {0L, 82.91L, -7.8847L, 1.6354L, -0.21539L, 0.01574L, -0.00047335L};
const long double kA1Temp1[] = {33.617L, 60.875L, -0.46829L, 0.034064L, -0.00076351L, 1.391e-05L};
// Written for the shifted argument E - 30, so the constant 2080.3 °C is the temperature at 30 mV.
// At 26.998 mV the argument is -3.002 and the sum is 1800 °C.
const long double kA1Temp2[] = {2080.3L, 100.97L, 3.0612L, 0.24547L, 0.033345L, -0.0024612L, -0.0019237L};
const long double kA2Emf0[] = {-0.00010850558L, 0.011642292L,    2.1280289e-05L,
                               -4.4258402e-08L, 5.5652058e-11L,  -4.380131e-14L,
                               2.022839e-17L,   -4.9354041e-21L, 4.8119846e-25L};
const long double kA2Temp0[] = {0.016905L, 85.304L, -11.191L, 3.1087L, -0.54824L, 0.052602L, -0.002044L};
const long double kA2Temp1[] = {32.51L, 59.534L, -0.25614L, 0.016173L, -0.00020882L, 9.1694e-06L};
// Written for E - 24: 1536.9 °C is the temperature at 24 mV. The upper end, 27.232 mV, becomes
// 3.232 and gives 1800 °C, the top of the E(t) range.
const long double kA2Temp2[] = {1536.9L, 76.561L, 1.0636L, 0.066851L, 0.015793L, 0.0014856L};
const long double kA3Emf0[] = {-0.00010649133L, 0.011686475L,    1.8022157e-05L,
                               -3.3436998e-08L, 3.7081688e-11L,  -2.5748444e-14L,
                               1.0301893e-17L,  -2.0735944e-21L, 1.467845e-25L};
const long double kA3Temp0[] = {0.003L, 85.202L, -9.8257L, 2.5887L, -0.44947L, 0.043316L, -0.0017037L};
const long double kA3Temp1[] = {28.443L, 63.267L, -0.73877L, 0.057838L, -0.0019096L, 3.6211e-05L};
// Shifted by 24 mV like kA2Temp2, not by the 30 mV of kA1Temp2: 18.981 mV becomes -5.019 and gives
// 1200 °C.
const long double kA3Temp2[] = {1569.7L, 78.906L, 1.1835L, 0.063097L, 0.014163L, 0.0014006L};

// A row holds minimum, maximum, offset, count and coefficients. Pieces must rise and touch, each
// maximum repeated as the next minimum: setType() takes the limits from the first and last one,
// and a value falling in a gap would give NaN. The count must not exceed the array length, since
// buildPieces() reads that many elements.
const ThermocouplePieceSpec kSEmfPieces[] = {{-50.000L, 1064.180L, 0L, 9, kSEmf0},
                                             {1064.180L, 1664.500L, 0L, 5, kSEmf1},
                                             {1664.500L, 1768.100L, 0L, 5, kSEmf2}};
// Ranges are in mV here. The outer limits are the EMFs at the ends of kSEmfPieces, about -0.235 mV
// at -50 °C and 18.694 mV at 1768.1 °C.
const ThermocouplePieceSpec kSTemperaturePieces[] = {{-0.235L, 1.874L, 0L, 10, kSTemp0},
                                                     {1.874L, 10.332L, 0L, 10, kSTemp1},
                                                     {10.332L, 17.536L, 0L, 6, kSTemp2},
                                                     {17.536L, 18.694L, 0L, 5, kSTemp3}};
const ThermocouplePieceSpec kREmfPieces[] = {{-50.000L, 1064.180L, 0L, 10, kREmf0},
                                             {1064.180L, 1664.500L, 0L, 6, kREmf1},
                                             {1664.500L, 1768.100L, 0L, 5, kREmf2}};
// Four inverse pieces stand against three for E(t). The two lists are searched separately, so
// neither their counts nor their joints need to agree.
const ThermocouplePieceSpec kRTemperaturePieces[] = {{-0.226L, 1.923L, 0L, 11, kRTemp0},
                                                     {1.923L, 11.361L, 0L, 10, kRTemp1},
                                                     {11.361L, 19.739L, 0L, 6, kRTemp2},
                                                     {19.739L, 21.103L, 0L, 5, kRTemp3}};
const ThermocouplePieceSpec kBEmfPieces[] = {{0.000L, 630.615L, 0L, 7, kBEmf0},
                                             {630.615L, 1820.000L, 0L, 9, kBEmf1}};
// Starts at 0.291 mV, not at 0. For a lower EMF temperature() extrapolates kBTemp0, which gives
// 98.4 °C at 0 mV.
const ThermocouplePieceSpec kBTemperaturePieces[] = {{0.291L, 2.431L, 0L, 9, kBTemp0},
                                                     {2.431L, 13.820L, 0L, 9, kBTemp1}};
const ThermocouplePieceSpec kLEmfPieces[] = {{-200L, 0L, 0L, 9, kLEmf0}, {0L, 800L, 0L, 9, kLEmf1}};
const ThermocouplePieceSpec kLTemperaturePieces[] = {{-9.488L, 0L, 0L, 10, kLTemp0},
                                                     {0L, 66.466L, 0L, 10, kLTemp1}};
const ThermocouplePieceSpec kEEmfPieces[] = {{-270.000L, 0.000L, 0L, 14, kEEmf0},
                                             {0.000L, 1000.000L, 0L, 11, kEEmf1}};
// The inverse begins at -8.825 mV, about -200 °C, while kEEmfPieces goes down to -270 °C; a lower
// EMF is extrapolated. The inverses of N and T also begin at -200 °C.
const ThermocouplePieceSpec kETemperaturePieces[] = {{-8.825L, 0.000L, 0L, 9, kETemp0},
                                                     {0.000L, 76.373L, 0L, 10, kETemp1}};
const ThermocouplePieceSpec kKEmfPieces[] = {{-270.000L, 0.000L, 0L, 11, kKEmf0},
                                             {0.000L, 1372.000L, 0L, 10, kKEmf1}};
const ThermocouplePieceSpec kKTemperaturePieces[] = {{-6.458L, -5.891L, 0.0L, 9, kKTemp0},
                                                     {-5.891L, 0.000L, 0L, 9, kKTemp0},
                                                     {0.000L, 20.644L, 0L, 10, kKTemp1},
                                                     {20.644L, 54.886L, 0L, 7, kKTemp2}};
const ThermocouplePieceSpec kNEmfPieces[] = {{-270.000L, 0.000L, 0L, 9, kNEmf0},
                                             {0.000L, 1300.000L, 0L, 11, kNEmf1}};
const ThermocouplePieceSpec kNTemperaturePieces[] = {{-3.990L, 0.000L, 0L, 10, kNTemp0},
                                                     {0.000L, 20.613L, 0L, 8, kNTemp1},
                                                     {20.613L, 47.513L, 0L, 6, kNTemp2}};
const ThermocouplePieceSpec kTEmfPieces[] = {{-270.000L, 0.000L, 0L, 15, kTEmf0},
                                             {0.000L, 400.000L, 0L, 9, kTEmf1}};
const ThermocouplePieceSpec kTTemperaturePieces[] = {{-5.603L, 0.000L, 0L, 8, kTTemp0},
                                                     {0.000L, 20.872L, 0L, 7, kTTemp1}};
const ThermocouplePieceSpec kJEmfPieces[] = {{-210.000L, 760.000L, 0L, 9, kJEmf0},
                                             {760.000L, 1200.000L, 0L, 6, kJEmf1}};
// Reaches the full depth of kJEmfPieces: -8.095 mV is -210 °C, so no EMF of the E(t) range has to
// be extrapolated at the cold end.
const ThermocouplePieceSpec kJTemperaturePieces[] = {
    {-8.095L, 0.000L, 0L, 9, kJTemp0}, {0.000L, 42.919L, 0L, 8, kJTemp1}, {42.919L, 69.553L, 0L, 6, kJTemp2}};
// With one piece per direction, first() and last() in ThermocoupleNsx are the same object and both
// limits come from it.
const ThermocouplePieceSpec kMEmfPieces[] = {{-200L, 100L, 0L, 5, kMEmf0}};
const ThermocouplePieceSpec kMTemperaturePieces[] = {{-6.154L, 4.722L, 0L, 7, kMTemp0}};
const ThermocouplePieceSpec kA1EmfPieces[] = {{0L, 2500L, 0L, 9, kA1Emf0}};
// The offset -30 in the last row is added to the EMF before kA1Temp2 is evaluated, so it must
// change together with those coefficients.
const ThermocouplePieceSpec kA1TemperaturePieces[] = {
    {0L, 9.606L, 0L, 7, kA1Temp0}, {9.606L, 26.998L, 0L, 6, kA1Temp1}, {26.998L, 33.64L, -30L, 7, kA1Temp2}};
const ThermocouplePieceSpec kA2EmfPieces[] = {{0L, 1800L, 0L, 9, kA2Emf0}};
const ThermocouplePieceSpec kA2TemperaturePieces[] = {
    {0L, 7.998L, 0L, 7, kA2Temp0}, {7.998L, 19.33L, 0L, 6, kA2Temp1}, {19.33L, 27.232L, -24L, 6, kA2Temp2}};
const ThermocouplePieceSpec kA3EmfPieces[] = {{0L, 1800L, 0L, 9, kA3Emf0}};
const ThermocouplePieceSpec kA3TemperaturePieces[] = {
    {0L, 7.827L, 0L, 7, kA3Temp0}, {7.827L, 18.981L, 0L, 6, kA3Temp1}, {18.981L, 26.773L, -24L, 6, kA3Temp2}};
// The index is the type code, so the order is fixed. Code 13 already means the user table, and
// setType() would not build pieces for an entry appended here. E(t) comes before t(E) in an entry;
// both have the same C++ type, so swapped tables would compile.
const ThermocoupleTypeSpec kTypes[] = {
    {kSEmfPieces, 3, kSTemperaturePieces, 4},   {kREmfPieces, 3, kRTemperaturePieces, 4},
    {kBEmfPieces, 2, kBTemperaturePieces, 2},   {kLEmfPieces, 2, kLTemperaturePieces, 2},
    {kEEmfPieces, 2, kETemperaturePieces, 2},   {kKEmfPieces, 2, kKTemperaturePieces, 4},
    {kNEmfPieces, 2, kNTemperaturePieces, 3},   {kTEmfPieces, 2, kTTemperaturePieces, 2},
    {kJEmfPieces, 2, kJTemperaturePieces, 3},   {kMEmfPieces, 1, kMTemperaturePieces, 1},
    {kA1EmfPieces, 1, kA1TemperaturePieces, 3}, {kA2EmfPieces, 1, kA2TemperaturePieces, 3},
    {kA3EmfPieces, 1, kA3TemperaturePieces, 3},
};

} // namespace

const ThermocoupleTypeSpec *thermocoupleTypeSpec(int type)
{
    // The code is signed, so negative values need their own test. The upper bound follows the size
    // of kTypes.
    if (type < 0 || type >= int(sizeof(kTypes) / sizeof(kTypes[0])))
        return nullptr;
    return &kTypes[type];
}
