"""Prints the ratio of each BM_<Name> to its BM_<Name>_Reference from a Google Benchmark JSON file."""
import json
import sys

with open(sys.argv[1]) as f:
    runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
times = {b["name"]: b["real_time"] for b in runs}
cpu = {b["name"]: b["cpu_ms"] for b in runs if "cpu_ms" in b}
for name, time in times.items():
    base, _, args = name.partition("/")
    if base.endswith("_Reference"):
        continue
    reference = base + "_Reference" + ("/" + args if args else "")
    if reference in times and times[reference] > 0:
        line = f"ratio {name}: {time / times[reference]:.2f}x of {reference}"
        # Process CPU time, where both report it: the work, without the waiting.
        if cpu.get(name) and cpu.get(reference):
            line += f" (process CPU {cpu[name] / cpu[reference]:.2f}x)"
        print(line)
