#!/usr/bin/python3
"""Prints, as JSON, what openpyxl and the zip/XML structure say about a workbook.

Usage: xlsx_readback.py <workbook>
       xlsx_readback.py --serve   (reads one path a line, answers one JSON line each;
                                  a workbook openpyxl cannot read gives {"error": ...})
"""
import hashlib
import json
import posixpath
import re
import sys
import warnings
import zipfile
import xml.etree.ElementTree as ET

from openpyxl import load_workbook

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
XDR = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"
PKG = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def local(tag):
    return tag.split("}", 1)[-1]


def text(v):
    return None if v is None else str(v)


def package(path):
    """Sheet part names and the XML child order of each sheet, read with zipfile only."""
    out = {}
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        out["zip_ok"] = bad is None
        out["parts"] = sorted(z.namelist())
        out["hashes"] = {n: hashlib.sha1(z.read(n)).hexdigest() for n in z.namelist()}
        wb = ET.fromstring(z.read("xl/workbook.xml"))
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        targets = {r.get("Id"): r.get("Target") for r in rels}
        out["workbook_rel_types"] = sorted(local(r.get("Type")) if "/" not in r.get("Type") else
                                           r.get("Type").rsplit("/", 1)[1] for r in rels)
        names = wb.find(MAIN + "definedNames")
        out["defined_names_xml"] = (
            [[d.get("name"), d.get("localSheetId"), d.text] for d in names] if names is not None else []
        )
        view = wb.find(MAIN + "bookViews/" + MAIN + "workbookView")
        out["active_tab"] = int(view.get("activeTab", "0")) if view is not None else 0
        sheets = {}
        for s in wb.find(MAIN + "sheets"):
            target = targets[s.get(REL + "id")].lstrip("/")
            if not target.startswith("xl/"):
                target = "xl/" + target
            root = ET.fromstring(z.read(target))
            info = {"children": [local(c.tag) for c in root], "raw": z.read(target).decode("utf-8")}
            sv = root.find(MAIN + "sheetViews/" + MAIN + "sheetView")
            info["tab_selected"] = sv is not None and sv.get("tabSelected") in ("1", "true")
            hf = root.find(MAIN + "headerFooter")
            info["header_footer"] = [[local(c.tag), c.text] for c in hf] if hf is not None else []
            rb = root.find(MAIN + "rowBreaks")
            info["row_breaks_xml"] = (
                {"attrs": dict(rb.attrib), "brk": [dict(b.attrib) for b in rb]} if rb is not None else None
            )
            ps = root.find(MAIN + "pageSetup")
            info["page_setup_xml"] = {local(k): v for k, v in ps.attrib.items()} if ps is not None else None
            dim = root.find(MAIN + "dimension")
            info["dimension"] = dim.get("ref") if dim is not None else None
            srels = target.rsplit("/", 1)
            relname = srels[0] + "/_rels/" + srels[1] + ".rels"
            info["rels"] = []
            info["anchors"] = []
            if relname in z.namelist():
                srel = ET.fromstring(z.read(relname))
                info["rels"] = sorted(r.get("Type").rsplit("/", 1)[1] for r in srel)
                for r in srel:
                    if r.get("Type").endswith("/drawing"):
                        dpath = posixpath.normpath(posixpath.join(posixpath.dirname(target), r.get("Target")))
                        dpath = dpath.lstrip("/")
                        for a in ET.fromstring(z.read(dpath)):
                            rows = [int(a.find(XDR + m + "/" + XDR + "row").text) for m in ("from", "to")
                                    if a.find(XDR + m) is not None]
                            info["anchors"].append([local(a.tag), a.get("editAs")] + rows)
            sheets[s.get("name")] = info
        out["sheets"] = sheets
        ct = ET.fromstring(z.read("[Content_Types].xml"))
        out["overrides"] = sorted(o.get("PartName") for o in ct if local(o.tag) == "Override")
    return out


def describe(path):
    wb = load_workbook(path)
    result = {"sheetnames": wb.sheetnames, "active": wb.index(wb.active), "defined_names": {}}
    for dn in wb.defined_names.definedName:
        result["defined_names"][dn.name] = {"value": dn.attr_text, "local": dn.localSheetId}
    sheets = {}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                cells[c.coordinate] = {
                    "value": c.value if isinstance(c.value, (int, float, bool)) or c.value is None else str(c.value),
                    "type": c.data_type,
                    "bold": bool(c.font.b),
                    "italic": bool(c.font.i),
                    "fill": c.fill.fgColor.rgb if c.fill and c.fill.fill_type else None,
                    "number_format": c.number_format,
                    "border_left": c.border.left.style if c.border and c.border.left else None,
                    "align": c.alignment.horizontal,
                }
        pm = ws.page_margins
        ps = ws.page_setup
        sheets[ws.title] = {
            "cells": cells,
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "hidden_rows": sorted(r for r, d in ws.row_dimensions.items() if d.hidden),
            "row_heights": {str(r): d.height for r, d in ws.row_dimensions.items() if d.height is not None},
            "col_widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
            "margins": [pm.left, pm.right, pm.top, pm.bottom, pm.header, pm.footer],
            "page_setup": {
                "orientation": ps.orientation,
                "paperSize": text(ps.paperSize),
                "scale": text(ps.scale),
                "fitToWidth": text(ps.fitToWidth),
                "fitToHeight": text(ps.fitToHeight),
            },
            "fit_to_page": bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
            "tab_color": ws.sheet_properties.tabColor.rgb if ws.sheet_properties.tabColor else None,
            "odd_header": ws.oddHeader.center.text,
            "odd_footer": ws.oddFooter.right.text,
            "row_breaks": [b.id for b in ws.row_breaks.brk],
            "print_area": ",".join(ws.print_area) if isinstance(ws.print_area, list) else ws.print_area,
            "print_title_rows": ws.print_title_rows,
            "hyperlinks": sorted(c.coordinate for row in ws.iter_rows() for c in row if c.hyperlink),
            "validations": sorted(str(dv.sqref) + " " + str(dv.formula1) for dv in ws.data_validations.dataValidation),
            "conditional": sorted(str(r.sqref) for r in ws.conditional_formatting),
            "state": ws.sheet_state,
            "dimension": ws.dimensions,
            "formula_refs": {k: v.get("ref") for k, v in getattr(ws, "formula_attributes", {}).items()},
        }
    result["sheets"] = sheets
    result["package"] = package(path)
    return result


# openpyxl warns about the extensions it drops on reading; they are checked in the raw XML.
warnings.filterwarnings("ignore")


def serve():
    for line in sys.stdin:
        path = line.rstrip("\n")
        try:
            result = describe(path)
        except Exception as e:  # the test reports what went wrong
            result = {"error": "%s: %s" % (type(e).__name__, e)}
        sys.stdout.write(json.dumps(result, ensure_ascii=False, sort_keys=True) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    if sys.argv[1] == "--serve":
        serve()
    else:
        print(json.dumps(describe(sys.argv[1]), ensure_ascii=False, sort_keys=True))
