"""Prints, from a Google Benchmark JSON file, each BM_<Name> against its BM_<Name>_Reference and its
floors (BM_<Name>_Floor, or BM_<Name>_<Kind>Floor where a pass has several), as ratios of median real
times over the repetitions (one repetition gives its own time)."""
import json
import statistics
import sys


def short_name(run):
    """The name and arguments, without the run options ("min_time:2.000", "real_time") that a
    benchmark and its reference or floor may set differently."""
    parts = run.get("run_name", run["name"]).split("/")
    options = ("real_time", "process_time", "manual_time")
    return "/".join(p for p in parts[:1] + [p for p in parts[1:] if ":" not in p and p not in options])


def medians(runs, field):
    """Median of `field` per benchmark over its repetitions."""
    values = {}
    for run in runs:
        if field in run:
            values.setdefault(short_name(run), []).append(run[field])
    return {name: statistics.median(samples) for name, samples in values.items()}


def split(name):
    base, _, args = name.partition("/")
    return base, ("/" + args if args else "")


def is_floor(base):
    return base.rpartition("_")[2].endswith("Floor")


def floors_of(name, times):
    base, args = split(name)
    return sorted(
        other
        for other in times
        if split(other)[1] == args and split(other)[0].startswith(base + "_") and is_floor(split(other)[0])
    )


def ratio_line(name, other, times, cpu):
    line = f"ratio {name}: {times[name] / times[other]:.2f}x of {other}"
    # Process CPU time, where both report it: the work, without the waiting.
    if cpu.get(name) and cpu.get(other):
        line += f" (process CPU {cpu[name] / cpu[other]:.2f}x)"
    return line


def main(path):
    with open(path) as f:
        text = f.read()
    if not text.strip():  # a filter that matched nothing in this program
        return
    report = json.loads(text)
    runs = [b for b in report["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    times = medians(runs, "real_time")
    cpu = medians(runs, "cpu_ms")
    # A benchmark that reports its aggregates only gives its median as one.
    for run in report["benchmarks"]:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median":
            times.setdefault(short_name(run), run["real_time"])
    repetitions = max((r.get("repetitions", 1) for r in runs), default=1)
    if repetitions > 1:
        print(f"(medians of {repetitions} repetitions)")
    for name in times:
        base, args = split(name)
        if base.endswith("_Reference"):
            continue
        reference = base + "_Reference" + args
        compared = ([reference] if reference in times else []) + ([] if is_floor(base) else floors_of(name, times))
        for other in compared:
            if times[other] > 0:
                print(ratio_line(name, other, times, cpu))


if __name__ == "__main__":
    main(sys.argv[1])
