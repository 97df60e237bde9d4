#!/usr/bin/python3
"""Writes the workbooks the xlsx tests load into a folder.

Usage: xlsx_fixtures.py <folder> [template|foreign|values|chartsheet|rows|moves|copies|forms|protocol|broken]...  (all groups when none is named)

Workbooks are made with openpyxl; a few are patched afterwards with zipfile to hold what
openpyxl does not write (rich text, inline strings, shared formulas, printer settings)
or to be broken on purpose.
"""
import os
import re
import sys
import zipfile

from openpyxl import Workbook
from openpyxl.chart import BarChart, Reference
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.pagebreak import Break

OUT = sys.argv[1]


def path(name):
    return os.path.join(OUT, name)


def patch(src, dst, edits, extra=None, drop=()):
    """Copies a zip, applying edits {name: func(text) -> text} and adding extra {name: bytes}."""
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            if item.filename in drop:
                continue
            data = zin.read(item.filename)
            if item.filename in edits:
                data = edits[item.filename](data.decode("utf-8")).encode("utf-8")
            zout.writestr(item.filename, data)
        for name, data in (extra or {}).items():
            zout.writestr(name, data)


def layout(ws, area):
    ws.sheet_properties.tabColor = "FF0000"
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.page_margins.left = 0.3
    ws.page_margins.right = 0.4
    ws.page_margins.top = 0.5
    ws.page_margins.bottom = 0.6
    ws.page_margins.header = 0.2
    ws.page_margins.footer = 0.25
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = 9
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    ws.page_setup.scale = 80
    ws.oddHeader.center.text = "Протокол &D"
    ws.oddFooter.right.text = "Стр. &P из &N"
    for r in (10, 20, 30):
        ws.row_breaks.append(Break(id=r))
    ws.print_area = area
    ws.print_title_rows = "1:2"


def template():
    """A protocol-like template: styles, widths, heights, merges, validation, formats, chart, layout."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Данные"
    ws["A1"] = "Привет"
    ws["A1"].font = Font(bold=True, color="FF0000FF")
    ws["A1"].fill = PatternFill("solid", fgColor="FFFFFF00")
    ws["A2"] = 42
    ws["A3"] = 3.5
    ws["A4"] = True
    ws["A5"] = "=A2*2"
    ws["A6"] = "t=&CD_TEMP"
    ws["A6"].number_format = "0.00"
    ws["A6"].border = Border(left=Side(style="thin"), bottom=Side(style="double"))
    ws["A6"].alignment = Alignment(horizontal="center", wrap_text=True)
    ws["B1"] = "стереть"
    ws["B1"].font = Font(italic=True)
    ws["C1"] = "объединено"
    ws.merge_cells("C1:D2")
    ws.column_dimensions["A"].width = 25
    ws.row_dimensions[3].height = 30
    ws.row_dimensions[7].hidden = True
    ws["A8"] = "под скрытой"
    dv = DataValidation(type="list", formula1='"да,нет"', allow_blank=True)
    ws.add_data_validation(dv)
    dv.add("E1:E5")
    ws.conditional_formatting.add(
        "A2:A4", CellIsRule(operator="greaterThan", formula=["10"], fill=PatternFill("solid", bgColor="FFFFC7CE"))
    )
    for i in range(10, 14):
        ws.cell(row=i, column=7, value=i)
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=7, min_row=10, max_row=13))
    ws.add_chart(chart, "I2")
    layout(ws, "A1:H40")

    second = wb.create_sheet("&DEV_SH Протокол")
    second["A1"] = "ссылка"
    second["B1"] = "='&DEV_SH Протокол'!A1&\"!\""
    second["B2"] = "='Данные'!A2+1"
    second.print_area = "A1:D20"

    third = wb.create_sheet("&DEV_VCR")
    third["A1"] = "свидетельство"
    third["B1"] = "='&DEV_SH Протокол'!A1"
    third.print_area = "A1:C10"

    fourth = wb.create_sheet("Скрытый")
    fourth["A1"] = "x"
    fourth.sheet_state = "hidden"
    wb.active = 0
    wb.save(path("template.xlsx"))

    # A printer-settings part on the first sheet, referred to by pageSetup r:id.
    def add_printer(text):
        return text.replace(
            "<pageSetup ",
            '<pageSetup xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
            'r:id="rIdPrn1" ',
            1,
        )

    def add_printer_rel(text):
        return text.replace(
            "</Relationships>",
            '<Relationship Id="rIdPrn1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/printerSettings" Target="../printerSettings/printerSettings1.bin"/>'
            "</Relationships>",
        )

    def add_printer_type(text):
        return text.replace(
            "</Types>",
            '<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.'
            'spreadsheetml.printerSettings"/></Types>',
        )

    def add_calc_chain(text):
        return text.replace(
            "</Relationships>",
            '<Relationship Id="rIdCalc" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/calcChain" Target="calcChain.xml"/></Relationships>',
        )

    def add_calc_type(text):
        return text.replace(
            "</Types>",
            '<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.spreadsheetml.calcChain+xml"/></Types>',
        )

    with zipfile.ZipFile(path("template.xlsx")) as z:
        names = z.namelist()
        rels = "xl/worksheets/_rels/sheet1.xml.rels"
        root = z.read("xl/worksheets/sheet1.xml").decode()
        if 'xmlns:r="' not in root:
            raise SystemExit("sheet without the relationships namespace")
    ct_edit = lambda t: add_calc_type(add_printer_type(t))
    patch(
        path("template.xlsx"),
        path("template2.xlsx"),
        {
            "xl/worksheets/sheet1.xml": add_printer,
            rels: add_printer_rel,
            "[Content_Types].xml": ct_edit,
            "xl/_rels/workbook.xml.rels": add_calc_chain,
        },
        {
            "xl/printerSettings/printerSettings1.bin": bytes(range(256)) * 4,
            "xl/calcChain.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<c r="A5" i="1"/></calcChain>',
        },
    )
    assert rels in names
    os.replace(path("template2.xlsx"), path("template.xlsx"))


def values():
    """Cells of every kind: rich shared strings with phonetic runs, inline strings, booleans,
    cached formula strings, errors and a shared formula group."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Значения"
    ws["A1"] = "plain"
    ws["A2"] = "rich"
    ws["A3"] = 1
    ws["A4"] = 2
    ws["A5"] = 3
    wb.save(path("values_base.xlsx"))

    sst = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">'
        "<si><t>plain</t></si>"
        "<si><r><rPr><b/></rPr><t>Жир</t></r><r><t xml:space=\"preserve\"> и простой</t></r>"
        '<rPh sb="0" eb="1"><t>ФОН</t></rPh></si></sst>'
    )

    def rels(text):
        return text.replace(
            "</Relationships>",
            '<Relationship Id="rIdSst" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
        )

    def types(text):
        return text.replace(
            "</Types>",
            '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.spreadsheetml.sharedStrings+xml"/></Types>',
        )

    def sheet(text):
        text = text.replace('<c r="A1" t="inlineStr"><is><t>plain</t></is></c>', '<c r="A1" t="s"><v>0</v></c>')
        text = text.replace('<c r="A2" t="inlineStr"><is><t>rich</t></is></c>', '<c r="A2" t="s"><v>1</v></c>')
        cells = (
            '<c r="C1" t="inlineStr"><is><t>встроенный</t></is></c>'
            '<c r="D1" t="inlineStr"><is><r><t>раз</t></r><r><rPr><i/></rPr><t>два</t></r></is></c>'
            '<c r="E1" t="b"><v>0</v></c>'
            '<c r="F1" t="str"><f>"a"&amp;"b"</f><v>ab</v></c>'
            '<c r="G1" t="e"><v>#DIV/0!</v></c>'
            '<c r="H1" t="inlineStr"><is><t>a_x0009_b</t></is></c>'
        )
        text = re.sub(r'(<row r="1"[^>]*>.*?)(</row>)', lambda m: m.group(1) + cells + m.group(2), text, count=1,
                      flags=re.S)
        shared = (
            '<c r="B3"><f t="shared" ref="B3:B5" si="0">A3*2+$A$3</f><v>3</v></c>',
            '<c r="B4"><f t="shared" si="0"/><v>5</v></c>',
            '<c r="B5"><f t="shared" si="0"/><v>7</v></c>',
        )
        for i, c in enumerate(shared):
            row = 3 + i
            text = re.sub(r'(<row r="%d"[^>]*>.*?)(</row>)' % row, lambda m: m.group(1) + c + m.group(2), text,
                          count=1, flags=re.S)
        return text

    patch(path("values_base.xlsx"), path("values.xlsx"),
          {"xl/worksheets/sheet1.xml": sheet, "xl/_rels/workbook.xml.rels": rels, "[Content_Types].xml": types},
          {"xl/sharedStrings.xml": sst})
    os.remove(path("values_base.xlsx"))


def chartsheet():
    """A worksheet and a chart sheet."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Данные"
    for i in range(1, 5):
        ws.cell(row=i, column=1, value=i * 10)
    cs = wb.create_chartsheet("Диаграмма")
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=1, min_row=1, max_row=4))
    cs.add_chart(chart)
    wb.save(path("chartsheet.xlsx"))


def rows():
    """Sheets for the row copy cases; each sheet's template row is row 10."""
    wb = Workbook()
    ws = wb.active
    ws.title = "merged"
    ws["A9"] = "выше"
    for c in range(1, 6):
        ws.cell(row=10, column=c, value="T%d" % c)
    ws["A10"].font = Font(bold=True)
    ws["E10"] = "=A10&B10"
    ws.merge_cells("B10:D10")
    ws["A11"] = "ниже1"
    ws.merge_cells("A11:C11")
    ws["A12"] = "ниже2"
    ws["F12"] = "=A11&\"-\"&A12"
    ws.merge_cells("A12:C12")
    ws["A13"] = "ниже3"
    ws.merge_cells("A13:C13")
    ws["A20"] = "конец"
    ws.cell(row=10, column=60, value="далеко")
    ws.cell(row=11, column=60, value="далеко11")
    ws.row_dimensions[10].height = 40
    ws.row_dimensions[12].hidden = True

    across = wb.create_sheet("across")
    across["A9"] = "x9"
    across["A10"] = "x10"
    across["D10"] = "t"
    across["A11"] = "x11"
    across["A12"] = "x12"
    across["B9"] = "слито"
    across.merge_cells("B9:C11")

    alt = wb.create_sheet("alternate")
    alt["A5"] = "E"
    alt["B5"] = "e5"
    alt["A6"] = "V"
    alt["B6"] = "v6"
    alt["A7"] = "после"
    alt.merge_cells("C6:D6")

    last = wb.create_sheet("last")
    last["A10"] = "только"
    last["B10"] = 1.25
    wb.save(path("rows_base.xlsx"))

    def bare(text):
        text = re.sub(r"<sheetPr>.*?</sheetPr>|<sheetPr/>|<sheetPr [^>]*/>", "", text, flags=re.S)
        text = text.replace("</row>", '<c r="C10"><f t="array" ref="C10">B10*2</f><v>2.5</v></c></row>', 1)
        return re.sub(r"<pageMargins [^>]*/>", "", text)

    patch(path("rows_base.xlsx"), path("rows.xlsx"), {"xl/worksheets/sheet4.xml": bare})
    os.remove(path("rows_base.xlsx"))


def png():
    """A 2x2 PNG image."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + b"\xff\x00\x00" * 2 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


DRAWING = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
    'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
    '<xdr:oneCellAnchor><xdr:from><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row>'
    '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx="190500" cy="190500"/>'
    '<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="1" name="Логотип"/><xdr:cNvPicPr/></xdr:nvPicPr>'
    '<xdr:blipFill><a:blip r:embed="rIdImg"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>'
    '<xdr:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>'
    '<xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>'
)


def protocol():
    """A verification protocol template: a protocol sheet with merged header cells, a point row
    with merged cells and a formula and a total below it, a row to hide, a hidden row, print
    area and titles, header and footer, row breaks and an image; a certificate and a notice
    sheet, and a data sheet whose formulas refer to the others."""
    wb = Workbook()
    ws = wb.active
    ws.title = "&DEV_SH Протокол"
    ws["A1"] = "ПРОТОКОЛ ПОВЕРКИ № &CD_NUM"
    ws["A1"].font = Font(bold=True)
    ws["A1"].alignment = Alignment(horizontal="center")
    ws.merge_cells("A1:F1")
    ws["A2"] = "от &CD_DATE, &D_TYPE зав. № &D_SERIAL"
    ws.merge_cells("A2:F2")
    ws["A3"] = "&LST_D2"
    ws["B3"] = "строка для скрытия"
    ws["A4"] = "скрыта в шаблоне"
    ws.row_dimensions[4].hidden = True
    for c, t in enumerate(["№", "Эталон", "Сигнал", "Погрешность", "", "Разность"], 1):
        ws.cell(row=5, column=c, value=t or None)
    ws.merge_cells("D5:E5")
    ws["A6"] = "&LST_F"
    ws["B6"] = "&ET_REFF_I"
    ws["C6"] = "&D_VAL_I"
    ws["D6"] = "&D_ACC_I"
    ws["D6"].number_format = "0.000"
    ws["D6"].border = Border(left=Side(style="thin"))
    ws.merge_cells("D6:E6")
    ws["F6"] = "=C6-B6"
    ws["A7"] = "Итого"
    ws["C7"] = "=COUNTA(C6:C6)"
    ws.merge_cells("A7:B7")
    ws["A8"] = "&VR_D_RESULT"
    ws["A8"].font = Font(italic=True)
    ws.merge_cells("A8:F8")
    ws["A9"] = "Поверитель: &CD_VERIF"
    ws.column_dimensions["B"].width = 18
    ws.row_dimensions[6].height = 25
    ws.oddHeader.center.text = "Протокол &D"
    ws.oddFooter.right.text = "Стр. &P из &N"
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = 9
    ws.page_margins.left = 0.3
    ws.row_breaks.append(Break(id=8))
    ws.print_area = "A1:F30"
    ws.print_title_rows = "1:2"

    vcr = wb.create_sheet("&DEV_VCR Свидетельство")
    vcr["A1"] = "Свидетельство к протоколу № &CD_NUM"
    vcr["A2"] = "='&DEV_SH Протокол'!C7"
    vcr.merge_cells("A1:D1")
    # A pair of rows repeated once per point, walking the points backwards.
    vcr["A4"] = "&LST_VR_STEPS+E_V"
    vcr["A5"] = "Эталон"
    vcr["C5"] = "&ET_REFF_D"
    vcr.merge_cells("C5:D5")
    vcr["A6"] = "Сигнал"
    vcr["C6"] = "&D_VAL_D"
    vcr["A7"] = "конец"
    vcr.merge_cells("A7:D7")
    vcr.oddFooter.right.text = "Свидетельство"
    vcr.print_area = "A1:D10"

    ver = wb.create_sheet("&DEV_VER Извещение")
    ver["A1"] = "Извещение о непригодности"
    ver.print_area = "A1:D10"

    data = wb.create_sheet("Данные")
    data["A1"] = "='&DEV_VCR Свидетельство'!A2"
    data["A2"] = "='&DEV_VER Извещение'!A1"
    data["A3"] = "='&DEV_SH Протокол'!B6"
    wb.active = 0
    wb.save(path("protocol_base.xlsx"))

    def with_drawing(text):
        main = '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
        if main not in text or 'xmlns:r="' in text:
            raise SystemExit("unexpected root of the protocol sheet")
        text = text.replace(main, main + ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"', 1)
        return text.replace("</worksheet>", '<drawing r:id="rIdDr1"/></worksheet>')

    sheet_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rIdDr1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'drawing" Target="../drawings/drawing1.xml"/></Relationships>'
    )
    drawing_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rIdImg" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'image" Target="../media/image1.png"/></Relationships>'
    )

    def types(text):
        return text.replace(
            "</Types>",
            '<Default Extension="png" ContentType="image/png"/>'
            '<Override PartName="/xl/drawings/drawing1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/></Types>',
        )

    with zipfile.ZipFile(path("protocol_base.xlsx")) as z:
        if "xl/worksheets/_rels/sheet1.xml.rels" in z.namelist():
            raise SystemExit("the protocol sheet already has relationships")
    # A footer of two lines parted by a carriage return and a line feed, both written as references.
    def two_line_footer(text):
        footer = re.search(r"<oddFooter>[^<]+</oddFooter>", text)
        if footer is None:
            raise SystemExit("unexpected footer of the certificate sheet")
        return text.replace(footer.group(0), "<oddFooter>&amp;RСвидетельство&#13;&#10;лист &amp;P</oddFooter>")

    patch(path("protocol_base.xlsx"), path("protocol.xlsx"),
          {"xl/worksheets/sheet1.xml": with_drawing, "xl/worksheets/sheet2.xml": two_line_footer,
           "[Content_Types].xml": types},
          {"xl/worksheets/_rels/sheet1.xml.rels": sheet_rels, "xl/drawings/drawing1.xml": DRAWING,
           "xl/drawings/_rels/drawing1.xml.rels": drawing_rels, "xl/media/image1.png": png()})
    os.remove(path("protocol_base.xlsx"))


def anchor(kind, rows, edit_as=None, name="Рисунок"):
    """A picture anchor; rows is (from, to) counted from 0 (to ignored for a one-cell anchor)."""
    attr = ' editAs="%s"' % edit_as if edit_as else ""
    cell = lambda tag, r: "<xdr:%s><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row>" \
                          "<xdr:rowOff>0</xdr:rowOff></xdr:%s>" % (tag, r, tag)
    end = cell("to", rows[1]) if kind == "twoCellAnchor" else '<xdr:ext cx="190500" cy="190500"/>'
    return ('<xdr:%s%s>%s%s<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="1" name="%s"/><xdr:cNvPicPr/></xdr:nvPicPr>'
            '<xdr:blipFill><a:blip r:embed="rIdImg"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>'
            '<xdr:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>'
            '<xdr:clientData/></xdr:%s>' % (kind, attr, cell("from", rows[0]), end, name, kind))


def moves():
    """A sheet whose row 5 is copied, with everything a spreadsheet moves when rows are
    inserted: formulas here and on another sheet, defined names, row breaks, heights and hidden
    rows, conditional formats, validations, a hyperlink and pictures."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Лист"
    ws["A1"] = "Заголовок"
    ws["A5"] = "T"
    ws["B5"] = 2
    ws["C5"] = "=B5*10"
    ws["D5"] = "=$B$5+B6"
    ws["A6"] = "итог"
    ws["B6"] = 3
    ws["C6"] = "=SUM(C2:C5)"
    ws["D6"] = "=C6+C9"
    ws["A7"] = "скрыта"
    ws.row_dimensions[7].hidden = True
    ws["A8"] = "Подпись"
    ws["A8"].hyperlink = "http://example.com/"
    ws.row_dimensions[8].height = 30
    ws["C9"] = 1
    ws.print_area = "A1:D9"
    from openpyxl.workbook.defined_name import DefinedName
    wb.defined_names.append(DefinedName("Итог", attr_text="'Лист'!$C$6"))
    ws.row_breaks.append(Break(id=2))
    ws.row_breaks.append(Break(id=6))
    red = PatternFill("solid", bgColor="FFFFC7CE")
    ws.conditional_formatting.add("C5:C6", CellIsRule(operator="greaterThan", formula=["$C$9"], fill=red))
    ws.conditional_formatting.add("E2:E3", CellIsRule(operator="greaterThan", formula=["1"], fill=red))
    dv = DataValidation(type="list", formula1='"да,нет"', allow_blank=True)
    ws.add_data_validation(dv)
    dv.add("A8")
    other = wb.create_sheet("Другой")
    other["A1"] = "='Лист'!C6"
    other["A2"] = "=SUM('Лист'!C5:C6)"
    other["A3"] = "='Лист'!A1"
    wb.save(path("moves_base.xlsx"))

    drawing = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
        'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        + anchor("twoCellAnchor", (7, 9)) + anchor("twoCellAnchor", (3, 7))
        + anchor("twoCellAnchor", (3, 7), "oneCell") + anchor("oneCellAnchor", (8, 0))
        + anchor("oneCellAnchor", (0, 0)) + "</xdr:wsDr>"
    )

    def with_drawing(text):
        return stale(text).replace("</worksheet>", '<drawing xmlns:r="http://schemas.openxmlformats.org/'
                                   'officeDocument/2006/relationships" r:id="rIdDr1"/></worksheet>')

    # Results cached by the program that saved the template, which the copies make stale.
    def stale(text):
        if "</f><v></v>" not in text:
            raise SystemExit("unexpected formula cells")
        return text.replace("</f><v></v>", "</f><v>999</v>")

    def sheet_rels(text):
        return text.replace("</Relationships>", '<Relationship Id="rIdDr1" Type="http://schemas.openxmlformats.org/'
                            'officeDocument/2006/relationships/drawing" Target="../drawings/drawing1.xml"/>'
                            "</Relationships>")

    drawing_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rIdImg" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'image" Target="../media/image1.png"/></Relationships>'
    )

    def types(text):
        return text.replace(
            "</Types>",
            '<Default Extension="png" ContentType="image/png"/>'
            '<Override PartName="/xl/drawings/drawing1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/></Types>',
        )

    with zipfile.ZipFile(path("moves_base.xlsx")) as z:
        if "xl/worksheets/_rels/sheet1.xml.rels" not in z.namelist():
            raise SystemExit("the hyperlink gave the sheet no relationships")
    patch(path("moves_base.xlsx"), path("moves.xlsx"),
          {"xl/worksheets/sheet1.xml": with_drawing, "xl/worksheets/sheet2.xml": stale,
           "xl/worksheets/_rels/sheet1.xml.rels": sheet_rels, "[Content_Types].xml": types},
          {"xl/drawings/drawing1.xml": drawing, "xl/drawings/_rels/drawing1.xml.rels": drawing_rels,
           "xl/media/image1.png": png()})
    os.remove(path("moves_base.xlsx"))


def copies():
    """A list row copied in one step: formulas above, on and beside it, a merged range, a
    hyperlink, a validation, conditional formats, a break, a picture and defined names on the
    row itself, a hidden tall row, and rows below it that refer back to it."""
    wb = Workbook()
    ws = wb.active
    ws.title = "Лист"
    ws["A1"] = "Заголовок"
    ws["B4"] = 1
    ws["A5"] = "T"
    ws["B5"] = "=B4+1"
    ws["C5"] = "=B5*2"
    ws["D5"] = "='Другой'!A9"
    ws["E5"] = "=SUM($B$1:B5)"
    ws["F5"] = "=ROW()-4"
    ws["G5"] = "слито"
    ws.merge_cells("G5:H5")
    ws["I5"] = "ссылка"
    ws["I5"].hyperlink = "http://example.com/"
    ws["K5"] = 3
    ws.row_dimensions[5].height = 25
    ws.row_dimensions[5].hidden = True
    ws["A6"] = "следующая"
    ws["B6"] = "=B5"
    ws["C6"] = "=SUM(C1:C5)"
    ws["A7"] = "ниже"
    ws.merge_cells("A7:B8")
    ws.row_dimensions[7].height = 30
    from openpyxl.workbook.defined_name import DefinedName
    wb.defined_names.append(DefinedName("Строка", attr_text="'Лист'!$A$5:$K$5"))
    wb.defined_names.append(DefinedName("Ниже", attr_text="'Лист'!$A$6"))
    ws.row_breaks.append(Break(id=5))
    red = PatternFill("solid", bgColor="FFFFC7CE")
    ws.conditional_formatting.add("K5", CellIsRule(operator="greaterThan", formula=["K4"], fill=red))
    ws.conditional_formatting.add("K1:K9", CellIsRule(operator="greaterThan", formula=["$K$5"], fill=red))
    dv = DataValidation(type="list", formula1='"да,нет"', allow_blank=True)
    ws.add_data_validation(dv)
    dv.add("J5")
    dv.add("J6")
    other = wb.create_sheet("Другой")
    other["A1"] = "='Лист'!B5"
    other["A2"] = "=SUM('Лист'!B5:B6)"
    other["A9"] = 9
    wb.save(path("copies_base.xlsx"))

    drawing = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
        'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        + anchor("twoCellAnchor", (4, 4)) + anchor("oneCellAnchor", (4, 0)) + anchor("twoCellAnchor", (4, 6))
        + "</xdr:wsDr>"
    )

    def with_drawing(text):
        return text.replace("</worksheet>", '<drawing xmlns:r="http://schemas.openxmlformats.org/'
                            'officeDocument/2006/relationships" r:id="rIdDr1"/></worksheet>')

    def sheet_rels(text):
        return text.replace("</Relationships>", '<Relationship Id="rIdDr1" Type="http://schemas.openxmlformats.org/'
                            'officeDocument/2006/relationships/drawing" Target="../drawings/drawing1.xml"/>'
                            "</Relationships>")

    drawing_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rIdImg" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'image" Target="../media/image1.png"/></Relationships>'
    )

    def types(text):
        return text.replace(
            "</Types>",
            '<Default Extension="png" ContentType="image/png"/>'
            '<Override PartName="/xl/drawings/drawing1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/></Types>',
        )

    patch(path("copies_base.xlsx"), path("copies.xlsx"),
          {"xl/worksheets/sheet1.xml": with_drawing, "xl/worksheets/_rels/sheet1.xml.rels": sheet_rels,
           "[Content_Types].xml": types},
          {"xl/drawings/drawing1.xml": drawing, "xl/drawings/_rels/drawing1.xml.rels": drawing_rels,
           "xl/media/image1.png": png()})
    os.remove(path("copies_base.xlsx"))


EXT = (
    '<extLst><ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}" '
    'xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:conditionalFormattings>'
    '<x14:conditionalFormatting xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">'
    '<x14:cfRule type="dataBar" id="{00000000-0000-0000-0000-000000000001}"><x14:dataBar minLength="0" '
    'maxLength="100"/></x14:cfRule><xm:sqref>A1:A5</xm:sqref></x14:conditionalFormatting>'
    "</x14:conditionalFormattings></ext></extLst>"
)


def foreign():
    """The template as other programs write it: the second sheet with markup-compatibility
    attributes, row extensions, CRLF and an extension list; the third sheet with prefixed
    element names."""

    def excel_like(text):
        text = text.replace(
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">',
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
            'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac xr" '
            'xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" '
            'xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" '
            'xr:uid="{8E0C6F4B-0000-4000-8000-000000000002}">',
        )
        text = re.sub(r'<row r="(\d+)"', r'<row r="\1" x14ac:dyDescent="0.25"', text)
        return text.replace("</worksheet>", EXT + "</worksheet>")

    def prefixed(text):
        text = re.sub(r"<(/?)([A-Za-z]+)([ />])", r"<\1x:\2\3", text)
        return text.replace('xmlns="http://schemas', 'xmlns:x="http://schemas')

    patch(path("template.xlsx"), path("foreign.xlsx"),
          {"xl/worksheets/sheet2.xml": excel_like, "xl/worksheets/sheet3.xml": prefixed})


def forms():
    """One cell table written in the many forms XML allows, twice: forms.xlsx as spreadsheet
    programs write it, forms_comment.xlsx with a comment in the table, which only a full XML
    reader takes."""
    wb = Workbook()
    wb.active.title = "Формы"
    wb.active["A1"] = 1
    wb.save(path("forms_base.xlsx"))
    data = (
        '<sheetData>\n <row r="1" spans="1:6" ht="20" customHeight="1" x14ac:dyDescent="0.25">\n'
        '  <c r="A1" s="1" t="n"><v>42</v></c>\n'
        "  <c r='B1' t='inlineStr'><is><t xml:space=\"preserve\"> a &amp; b &lt;c&gt; &#1090;&#x0442; _x0041_ </t></is></c>\n"
        '  <c r="C1"><f>SUM(A2:A3)&amp;"x"</f><v>3</v></c>\n'
        '  <c r="D1" t="str"><f>"a"&amp;"b"</f><v>ab</v></c>\n'
        '  <c r="E1" t="b"><v>1</v></c>\n'
        '  <c r="F1" t="e"><v>#N/A</v></c>\n'
        " </row>\n"
        '<row r="2"><c r="A2" s="2"><v>1.5</v></c><c r="B2" cm="1"><f t="array" ref="B2">A2*2</f><v>3</v></c>'
        '<c r="C2" s="0"/><c r="D2" t="d"><v>2024-01-02T00:00:00</v></c><c r="E2" s="x7"><v>5</v></c></row>'
        '<row><c><v>7</v></c><c t="n"><v/></c><c r="E3"><v>  8  </v></c></row>'
        '<row r="5" hidden="1"/>'
        '<row r="6"><c r="A6" t="inlineStr"><is><t>line1&#13;&#10;line2\r\nline3\ttab</t></is></c>'
        '<c r="B6"><f>A6&amp;"\r\n"</f></c><c r="C6" t="inlineStr"><is><t/></is></c></row>'
        "</sheetData>"
    )
    root = ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac" '
            'xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac">')

    merges = ('\n<mergeCells count="3">\n <mergeCell ref="A5:B5"/>\n <mergeCell ref=\'C5:D6\' />'
              '<mergeCell ref="A7:C7"/></mergeCells>')

    def sheet(comment):
        def edit(text):
            text = re.sub(r"<worksheet [^>]*>", root, text, count=1)
            if comment:
                # A comment in each table, and one that looks like merged ranges before the real ones.
                table = (data.replace("<sheetData>", "<sheetData><!-- таблица -->") +
                         '<!-- <mergeCells><mergeCell ref="E9:F9"/></mergeCells> -->' +
                         merges.replace("<mergeCells count=\"3\">", "<mergeCells count=\"3\"><!-- слияния -->"))
            else:
                table = data + merges
            return re.sub(r"<sheetData>.*</sheetData>", lambda m: table, text, count=1, flags=re.S)
        return edit

    patch(path("forms_base.xlsx"), path("forms.xlsx"), {"xl/worksheets/sheet1.xml": sheet(False)})
    patch(path("forms_base.xlsx"), path("forms_comment.xlsx"), {"xl/worksheets/sheet1.xml": sheet(True)})
    os.remove(path("forms_base.xlsx"))


def broken():
    with open(path("notzip.xlsx"), "wb") as f:
        f.write(b"This is plain text, not a workbook.\n" * 10)
    with zipfile.ZipFile(path("noworkbook.xlsx"), "w") as z:
        z.writestr("readme.txt", "no workbook here")
    with zipfile.ZipFile(path("norels.xlsx"), "w") as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'relationships"><Relationship Id="r" Type="http://schemas.openxmlformats.org/officeDocument/'
                   '2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')

    wb = Workbook()
    ws = wb.active
    for r in range(1, 50):
        ws.cell(row=r, column=1, value="строка %d" % r)
    wb.save(path("good.xlsx"))

    def cut(text):
        return text[: len(text) // 2]

    patch(path("good.xlsx"), path("truncatedsheet.xlsx"), {"xl/worksheets/sheet1.xml": cut})
    patch(path("good.xlsx"), path("badxml.xlsx"),
          {"xl/worksheets/sheet1.xml": lambda t: t.replace("</sheetData>", "</row></sheetData>", 1)})
    # Faults inside an otherwise plain cell table.
    patch(path("good.xlsx"), path("badattribute.xlsx"),
          {"xl/worksheets/sheet1.xml": lambda t: t.replace('<c r="A2"', '<c r="A2" 1x="2"', 1)})
    patch(path("good.xlsx"), path("badreference.xlsx"),
          {"xl/worksheets/sheet1.xml": lambda t: re.sub(r'(<c r="A3"[^>]*>)', r'\1<f>A1&amp;&quot;x&bad;&quot;</f>', t,
                                                        count=1)})
    patch(path("good.xlsx"), path("badstring.xlsx"),
          {"xl/worksheets/sheet1.xml": lambda t: re.sub(r'<c r="A1"[^>]*>.*?</c>', '<c r="A1" t="s"><v>999</v></c>',
                                                        t, count=1)})
    patch(path("good.xlsx"), path("dtd.xlsx"),
          {"xl/workbook.xml": lambda t: t.replace("<workbook", '<!DOCTYPE workbook [<!ENTITY a "aaaa">]><workbook',
                                                  1)})
    patch(path("good.xlsx"), path("traversal.xlsx"), {}, {"../../evil.xml": "<x/>"})
    patch(path("good.xlsx"), path("missingsheet.xlsx"), {}, drop=("xl/worksheets/sheet1.xml",))
    with zipfile.ZipFile(path("bomb.xlsx"), "w") as z:
        with zipfile.ZipFile(path("good.xlsx")) as good:
            for item in good.infolist():
                z.writestr(item, good.read(item.filename))
        z.writestr("xl/media/big.bin", bytes(65 * 1024 * 1024 + 1), zipfile.ZIP_DEFLATED, 1)
    patch(path("good.xlsx"), path("badref.xlsx"),
          {"xl/worksheets/sheet1.xml": lambda t: t.replace('<c r="A1"', '<c r="A5"', 1)})
    patch(path("good.xlsx"), path("roworder.xlsx"),
          {"xl/worksheets/sheet1.xml": lambda t: t.replace('<row r="2">', '<row r="1">', 1)})
    patch(path("good.xlsx"), path("outside.xlsx"),
          {"xl/_rels/workbook.xml.rels": lambda t: t.replace("/xl/worksheets/sheet1.xml", "../../../../etc/passwd", 1)})
    patch(path("good.xlsx"), path("deep.xlsx"),
          {"xl/worksheets/sheet1.xml": lambda t: t.replace("<sheetPr>", "<sheetPr>" + "<x>" * 50000 + "</x>" * 50000, 1)})
    # Five entries, each within the part limit, together beyond the workbook limit.
    with zipfile.ZipFile(path("bigtotal.xlsx"), "w") as z:
        with zipfile.ZipFile(path("good.xlsx")) as good:
            for item in good.infolist():
                z.writestr(item, good.read(item.filename))
        for i in range(5):
            z.writestr("xl/media/part%d.bin" % i, bytes(55 * 1024 * 1024), zipfile.ZIP_DEFLATED, 1)
    open(path("empty.xlsx"), "wb").close()
    # A text document given the workbook's extension.
    with zipfile.ZipFile(path("document.xlsx"), "w") as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
                   '2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml", '<w:document xmlns:w="http://schemas.openxmlformats.org/'
                   'wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>Текст</w:t></w:r></w:p></w:body>'
                   '</w:document>')
    with open(path("good.xlsx"), "rb") as f:
        data = f.read()
    with open(path("truncatedzip.xlsx"), "wb") as f:
        f.write(data[: len(data) * 2 // 3])


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    groups = {"template": template, "foreign": foreign, "values": values, "chartsheet": chartsheet, "rows": rows, "moves": moves, "copies": copies, "forms": forms, "protocol": protocol,
              "broken": broken}
    for name in sys.argv[2:] or groups:
        groups[name]()
