#!/usr/bin/env python3
"""Prints the one table of `make bench` from the results that bench/run.sh
collected in a directory, followed by the targets missed, if any.

usage: report.py RESULTS_DIR
"""
import json
import os
import platform
import sys

LINE_RATE = 120  # codes a second: 1200 baud, 10 bits a code

rows = []    # (measure, vtxed, reference, ratio, target, met)
missed = []  # notes on the targets missed
notes = []   # what was not measured


def row(measure, value, reference="", ratio="", target="", met=None):
    if met is False:
        missed.append(f"{measure}: {value} against a target of {target}")
    rows.append((measure, value, reference, ratio, target, "" if met is None else ("yes" if met else "**no**")))


def load(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def commas(v):
    return f"{v:,.0f}"


def ms(v):
    return f"{v:.3f} ms" if v is not None else "—"


def pacing(results):
    names = {"end": "End", "f7": "F7", "altf2": "Alt-F2"}
    runs = []
    for name in os.listdir(results):
        # Every run leaves its standard error, empty or not; the result is
        # there only when the run finished.
        if name.startswith("pacing-") and name.endswith(".err"):
            parts = name[:-4].split("-")
            command, codes = parts[1], parts[2]
            baud = int(parts[3]) if len(parts) > 3 else 1200
            runs.append((baud, int(codes), list(names).index(command), command, name[:-4]))
    if not any(codes > 1200 and baud == 1200 for baud, codes, *_ in runs):
        notes.append("The long-page runs were left out (VTXED_BENCH_LONG_CODES=0): no drift figure.")
    for baud, codes, _, command, stem in sorted(runs):
        r = load(os.path.join(results, stem + ".json"))
        label = f"Line pacing, {names[command]}, {codes:,}-code page"
        if baud != 1200:
            label += f" at {baud} baud"
        if r is None:
            with open(os.path.join(results, stem + ".err")) as f:
                why = f.read().strip() or "no result"
            row(label, f"failed: {why}", met=False)
            continue
        # 1 % over the 1,200-code page at 1200 baud; 0.5 % over 100 s of line time and at the faster speeds.
        limit = 0.01 if codes <= 1200 and baud == 1200 else 0.005
        ok = r["codes"] == codes and abs(r["ratio"] - 1) <= limit
        row(label, f"{r['seconds']:.3f} s ({r['codes']:,} codes)", f"line: {r['line_seconds']:.3f} s",
            f"{r['ratio']:.5f}", f"1 ± {limit:.1%}".replace(".0%", "%"), ok)
        if command == "end":
            rate = baud // 10
            want = f"{r['codes'] // rate} s"
            at = "" if baud == 1200 else f" at {baud} baud"
            row(f"End's estimate, {codes:,}-code page{at}", f"\"{r['estimate']}\"", f"codes ÷ {rate}: {want}", "",
                "equal", r["estimate"] == want)


def compile_speed(results):
    data = load(os.path.join(results, "compile.json"))
    labels = {
        "BM_FixedKeywords": "fixed keywords", "BM_FilRectangles": "FIL rectangles", "BM_Mosaics": "mosaics",
        "BM_Text": "text", "BM_RepeatLoops": "repeat loops", "BM_FullDocument": "full 999-line document",
    }
    if data is None:
        row("Compile speed", "failed: no result", met=False)
        return
    for b in data.get("benchmarks", []):
        label = labels.get(b.get("name"))
        if label is None:
            continue
        if b.get("error_occurred"):
            row(f"Compile speed, {label}", f"failed: {b.get('error_message')}", met=False)
            continue
        rate = b["codes/s"]
        row(f"Compile speed, {label} ({commas(b['codes/page'])} codes a pass)", f"{commas(rate)} codes/s",
            "line: 120 codes/s", f"× {commas(rate / LINE_RATE)}", "> line", rate > LINE_RATE)
    # The count before F7, End and vtxsrc compile send, on a page of 41 billion codes.
    for b in data.get("benchmarks", []):
        if b.get("name") != "BM_CountBillionsOfCodes" or b.get("error_occurred"):
            continue
        ms = b["ms/count"]
        row(f"Count before sending, a page of {commas(b['codes/page'])} codes", f"{ms:.2f} ms", "", "",
            "< 20 ms", ms < 20)
    # The pass as Enter runs it, line after line: each end marker counts its page first.
    for b in data.get("benchmarks", []):
        if b.get("name") != "BM_FullDocument" or b.get("error_occurred"):
            continue
        ms_pass = b["real_time"] / 1e6 if b.get("time_unit") == "ns" else b["real_time"] / 1e3
        row(f"Enter on each line of the full 999-line document (77 end markers, each counting the page first), a pass",
            f"{ms_pass:.3f} ms", "", "", "< 1 ms", ms_pass < 1.0)


def keys(results):
    data = load(os.path.join(results, "keys.json"))
    if data is None:
        why = "no result"
        try:
            with open(os.path.join(results, "keys.err")) as f:
                lines = f.read().strip().splitlines()
            why = lines[-1] if lines else why
        except OSError:
            pass
        row("Keystrokes on a pseudo-terminal", f"failed: {why}", met=False)
        return
    vtx, vim = data.get("vtxed", {}), data.get("vim")
    no_vim = "vim not installed — apt-get install vim"
    if "vim_error" in data:
        no_vim = f"vim failed: {data['vim_error']}"
    if vim is None:
        notes.append(f"The vim column is empty ({no_vim}): the bytes target for typed characters was not measured.")
    kinds = [("typed", "typed character"), ("moves", "cursor move"), ("enter", "Enter with a scroll"),
             ("pgdn", "PgDn")]
    if "painter" in vtx:
        kinds.append(("painter", "painter key (F8: blocks, +, moves)"))
    for key, label in kinds:
        a = vtx.get(key, {})
        b = vim.get(key, {}) if vim else None
        # vim has no painter: that row has no reference.
        none_text = "" if key == "painter" else no_vim
        for stat, what in (("median_ms", "median"), ("p99_ms", "99th percentile")):
            mine = a.get(stat)
            ref = b.get(stat) if b else None
            target, met = "", None
            if key in ("typed", "painter") and stat == "median_ms":
                target, met = "< 1 ms", mine is not None and mine < 1.0
            row(f"Key to frame, {label}, {what}", ms(mine),
                f"vim: {ms(ref)}" if b else none_text,
                f"{mine / ref:.2f}" if mine and ref else "", target, met)
        mine, ref = a.get("bytes_per_key"), b.get("bytes_per_key") if b else None
        target, met = "", None
        if key == "typed":
            target = "≤ vim"
            met = None if ref is None else mine <= ref
        row(f"Bytes written per key, {label}", f"{mine:.1f}" if mine is not None else "—",
            f"vim: {ref:.1f}" if ref is not None else none_text,
            f"{mine / ref:.2f}" if mine is not None and ref else "", target, met)
        silent = a.get("silent", 0)
        if silent:
            missed.append(f"{silent} {label} keys drew no frame in vtxed")
    start = data.get("vtxed_start")
    ref = data.get("vim_start")
    if start:
        ratio = start["median_ms"] / ref["median_ms"] if ref else None
        how = "medians of 10 interleaved starts" if start.get("interleaved") else f"median of {start['runs']}"
        row(f"Start-up to the first complete frame, vtxed ({how})", ms(start["median_ms"]),
            f"vim: {ms(ref['median_ms'])}" if ref else no_vim, f"{ratio:.2f}" if ref else "",
            "≤ vim" if ref else "", None if ratio is None else ratio <= 1.0)
        peak = max(start["peak_rss_kib"] or 0, vtx.get("peak_rss_kib") or 0)
        ref_peak = max(ref["peak_rss_kib"] or 0, (vim or {}).get("peak_rss_kib") or 0) if ref else 0
        row("Peak resident memory, vtxed (whole keystroke run)", f"{commas(peak)} KiB",
            f"vim: {commas(ref_peak)} KiB" if ref_peak else "", f"{peak / ref_peak:.2f}" if ref_peak else "")
    view = data.get("vtxview_start")
    if view is None:
        row("Start-up to the complete screen, vtxview FILE", "not built")
        row("Peak resident memory, vtxview FILE", "not built")
    else:
        row(f"Start-up to the complete screen, vtxview FILE, a full page (median of {view['runs']})",
            ms(view["median_ms"]))
        if view.get("peak_rss_kib"):
            row("Peak resident memory, vtxview FILE", f"{commas(view['peak_rss_kib'])} KiB",
                f"floor of the measure: {commas(view['peak_rss_floor_kib'])} KiB")


def videotex(results):
    data = load(os.path.join(results, "videotex.json"))
    if data is None:
        row("Videotex decoder, long stream", "not built")
        row("PNG pictures, full page", "not built")
        return
    for b in data.get("benchmarks", []):
        if b.get("name") == "BM_DecodeStream":
            row(f"Videotex decoder, {commas(b['bytes/pass'])}-byte stream", f"{commas(b['bytes/s'])} bytes/s",
                "line: 120 bytes/s", f"× {commas(b['bytes/s'] / LINE_RATE)}", "> line", b["bytes/s"] > LINE_RATE)
        elif b.get("name") == "BM_RenderPng":
            row(f"PNG pictures, full page ({b['width']:.0f}×{b['height']:.0f}, rendered and written)",
                f"{b['pictures/s']:,.1f} pictures/s", f"{1000 / b['pictures/s']:.1f} ms a picture" if b['pictures/s'] else "")
        elif b.get("name", "").startswith("BM_InlinePicture"):
            kind = "kitty (PNG)" if b.get("kitty") else "sixel"
            # The preview draws at most ten pictures a second, and none while nothing changes.
            row(f"Preview picture, {kind}, full page ({b['width']:.0f}×{b['height']:.0f}, rendered and encoded)",
                f"{b['ms/picture']:.2f} ms, {commas(b['bytes/picture'])} bytes",
                f"at 10 a second: {b['ms/picture'] * 10:.0f} ms of each second", "", "< 10 ms (a tenth of its slot)", b['ms/picture'] < 10)


def preview_picture(results):
    data = load(os.path.join(results, "picture.json"))
    if data is None:
        row("Preview picture (sixel terminal), typed key to frame", "not run")
        return
    k = data["keys"]
    row(f"Typed key to frame with the preview a picture (sixel, {k['count']} keys, median / p99)",
        f"{ms(k['median_ms'])} / {ms(k['p99_ms'])}", f"{k['with_picture']} frames carried a picture", "",
        "< 1 ms, no picture", k["p99_ms"] < 1.0 and k["with_picture"] == 0)
    e = data["end"]
    row(f"Preview pictures during End on a long page ({e['seconds']:.0f} s of it)",
        f"{e['pictures_per_s']:.1f} pictures/s", f"{commas(e['picture_bytes_per_s'])} bytes/s of pictures", "",
        "≤ 10 a second", e["pictures_per_s"] <= 10.5)


def packer(results):
    ex = load(os.path.join(results, "pack-examples.json"))
    if ex is None:
        row("Packer, example pages", "failed: no result", met=False)
    else:
        for p in ex.get("per_page", []):
            name = os.path.basename(p["page"])
            n = p["in"]
            cut = lambda m: f"{p[m]:,} (−{100 * (1 - p[m] / n):.1f} %)" if n else "0"
            row(f"Packed codes, example {name}", f"keep order {cut('keep_order')}; redraw {cut('redraw')}",
                f"original: {n:,} codes")
        for m in ("keep_order", "redraw"):
            if ex[m]["check_passed"] != ex["pages"]:
                missed.append(f"Packer, examples, {m}: {ex['pages'] - ex[m]['check_passed']} results failed the check")
    g = load(os.path.join(results, "pack-growth.json"))
    if g is None:
        row("Packer, growth streams", "failed: no result", met=False)
    else:
        names = {"rep": "REP runs", "pro": "text broken up by protocol codes", "scroll": "roll mode"}
        for k in g["kinds"]:
            for m, flag in (("keep_order", "--keep-order"), ("redraw", "--redraw")):
                v = k[f"{m}_s_per_mb"]
                row(f"Packer {flag}, {g['bytes']:,} codes of {names.get(k['kind'], k['kind'])}", f"{v:.2f} s per MB",
                    "", "", "≤ 10 s per MB", v <= 10.0)
    absent = os.path.join(results, "pack-corpus.absent")
    if os.path.exists(absent):
        with open(absent) as f:
            notes.append(f.read().strip())
        return
    c = load(os.path.join(results, "pack-corpus.json"))
    if c is None:
        row("Packer, corpus", "failed: no result", met=False)
        return
    pages = c["pages"]
    for m, flag, goal in (("keep_order", "--keep-order", 10.0), ("redraw", "--redraw", 30.0)):
        r = c[m]
        row(f"Packer {flag}, corpus ({pages:,} pages), median reduction a page",
            f"−{r['median_reduction']:.1f} %", f"total: {c['codes_in']:,} → {r['codes_out']:,} codes (−{r['total_reduction']:.1f} %)",
            "", f"≥ {goal:.0f} %", r["median_reduction"] >= goal)
        row(f"Packer {flag}, corpus, results that passed the identity check", f"{r['check_passed']:,} of {pages:,}",
            f"own rewrite proven on {r['own_rewrite_ok']:,}; input kept as it was on {r['fell_back_to_input']:,}",
            "", "all", r["check_passed"] == pages)
        if "pages_clearing" in r:
            row(f"Packer {flag}, corpus, median reduction: pages that clear the screen (FF) / the others",
                f"−{r['median_clearing']:.1f} % / −{r['median_not_clearing']:.1f} %",
                f"{r['pages_clearing']:,} / {pages - r['pages_clearing']:,} pages")
        row(f"Packer {flag}, corpus, time a page (rewrite and check)", f"{r['ms_per_page']:.2f} ms")
        if "slowest_s" in r:
            # Time grows in step with the page: the slowest page is held to
            # the same rate as the long streams above.
            size = max(r.get("slowest_bytes", 0), 1)
            rate = r["slowest_s"] * (1 << 20) / size
            row(f"Packer {flag}, corpus, slowest page", f"{r['slowest_s']:.2f} s ({rate:.2f} s per MB)",
                f"{'/'.join(r['slowest_page'].split('/')[-2:])}, {size:,} codes", "",
                "≤ 10 s per MB", rate <= 10.0)


def painter(results):
    p = load(os.path.join(results, "painter.json"))
    if p is None:
        row("Painter, key to frame", "failed: no result", met=False)
        return
    median = p["key_frame_median_us"] / 1000
    row(f"Painter, key to frame ({p['keys']:,} keys, 122×26 frame built in process), median", f"{median:.3f} ms",
        f"p95 {p['key_frame_p95_us'] / 1000:.3f} ms", "", "< 1 ms", median < 1.0)
    kinds = {"black": "a cleared screen", "paper": "coloured paper", "page": "a page of text, mosaics and paper"}
    for t in p["sets"]:
        ratio = t["painter_codes"] / t["redraw_codes"] if t["redraw_codes"] else 0
        row(f"Painter, codes for {t['drawings']} generated drawings over {kinds.get(t['name'], t['name'])}",
            f"{t['painter_codes']:,} codes", f"the page packed, then the drawing; pack --redraw of both: "
            f"{t['redraw_codes']:,}", f"× {ratio:.3f} (median × {t['ratio_median']:.3f}, worst × {t['ratio_max']:.3f})",
            "≤ × 1.05", ratio <= 1.05)
        if t["refused"]:
            missed.append(f"Painter: {t['refused']} generated drawings over {t['name']} refused")
    for s in p.get("pictures", []):
        row(f"Picture as mosaics: {s['name']}{', dithered' if s['dither'] else ''} "
            f"({s.get('width', 0)}×{s.get('height', 0)} over 24×40 cells)",
            f"error {s['error_per_cell']:.1f} per cell", f"{s['codes']:,} codes, {s['codes'] / 120:.1f} s at 1200 baud",
            f"{s['ms']:.1f} ms")


def editor_keys(results):
    e = load(os.path.join(results, "editor.json"))
    if e is None:
        row("Editor, key to frame at 122×26", "failed: no result", met=False)
        return
    pages = {"repeats": "a page whose repeats send 1,311,000 codes above the cursor",
             "moving": "a page whose repeat changes the screen on each pass and sends a million codes, keys editing it",
             "plain": "a plain page of 999 lines, the cursor at line 500"}
    for name, label in pages.items():
        r = e.get(name)
        if r is None:
            continue
        row(f"Editor, key to frame at 122×26 with the marks of the cursor's line ({r['keys']} keys), {label}, slowest",
            f"{r['max_ms']:.3f} ms", f"median {r['median_ms']:.3f} ms, p99 {r['p99_ms']:.3f} ms", "", "< 1 ms",
            r["max_ms"] < 1.0)
        row(f"Editor, the first frame on {label} (a slice of the decoding of the page above the cursor, passes alike counted)",
            f"{r['first_ms']:.3f} ms")
        if "settle_ms" in r:
            row(f"Editor, {label}: the slowest key until the frame whose marks are complete (decoded a slice a frame)",
                f"{r['settle_ms']:.3f} ms", f"{r['settle_frames']} frames", "", "", None)


def history(results):
    h = load(os.path.join(results, "history.json"))
    if h is None:
        row("Undo history, resident memory against its bound", "failed: no result", met=False)
        return
    bound_kib = h["bound_bytes"] / 1024
    names = {"typed": "a character typed on line after line", "lines": "F3 and F4 in turn",
             "loads": "F9 of two 999-line pages in turn"}
    for s in h["sessions"]:
        points = s["points"]
        growth = max(p["rss_growth_kib"] for p in points)
        steps = ", ".join(f"{p['steps']:,}" for p in points)
        last = points[-1]
        row(f"Undo history, {names.get(s['kind'], s['kind'])}: resident growth after {steps} steps (most)",
            f"{commas(growth)} KiB",
            f"{last['kept']:,} steps kept, {commas(last['counted_bytes'] / 1024)} KiB counted", "",
            f"≤ {commas(bound_kib)} KiB", growth <= bound_kib)


def machine():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{os.cpu_count()} cores ({cpu}), {platform.system()} {platform.release()}"


def main():
    results = sys.argv[1]
    pacing(results)
    compile_speed(results)
    keys(results)
    videotex(results)
    preview_picture(results)
    packer(results)
    painter(results)
    editor_keys(results)
    history(results)
    print(f"Machine: {machine()}")
    vim = (load(os.path.join(results, "keys.json")) or {}).get("vim_version")
    if vim:
        print(f"Reference: {vim}, run as vim -u NONE -N")
    print()
    header = ("Measure", "vtxed", "Reference", "Ratio", "Target", "Met")
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    print()
    print("Notes:")
    print("- vtxed presents its first frame before the cursor-on code of the start goes out on the paced")
    print("  line (8.333 ms, one code at 120 codes a second), so the start-up does not wait for the line.")
    print("- Enter is measured on lines that begin with a space, which send no codes; a line that sends")
    print("  codes adds its line time (codes ÷ 120 s) before the frame.")
    print("- 99th percentiles move with the load of the machine (other builds on the same cores).")
    for n in notes:
        print(f"- {n}")
    print()
    if missed:
        print("Targets missed:")
        for m in missed:
            print(f"- {m}")
    else:
        print("Every target measured was met.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
