"""The configuration the zolcfg benchmarks work on: N store types of three file filters each and N
stores, one per store type; and the check of its export. Only Python's standard library is used."""
import json
import os
import sys


def write_configuration(folder, count):
    # Every key the driver derives and writes back on a first reading is present, so that the
    # timed runs only read.
    with open(os.path.join(folder, "sources.ini"), "w", encoding="utf-8", newline="\r\n") as out:
        for i in range(count):
            out.write(
                f"[Type{i:05d}]\n"
                f"type=Type{i:05d}\n"
                f"alias=Store type {i}\n"
                "PlugIn=zlpCsv.dll\n"
                'DefaultCfg="zlpCsv.dll" stpfile 201\n'
                'Icon="zlpCsv.dll" icofile 301\n'
                "FileFilter=Comma separated values|*.csv|Text tables|*.txt; *.tab|\n"
                "DefaultFileFilter=*.csv\n"
                "DefaultFilterCase=CASEINSENSITIVE\n"
                "Caching=YES\n"
                "ReadOnly=NO\n"
                f"Description=Generated store type number {i}\n"
                "ModelType=PQM_1_0\n"
                f"version=1.0.{i}\n"
                "Protected=NO\n\n")
    with open(os.path.join(folder, "kvrods.ini"), "w", encoding="utf-8", newline="\r\n") as out:
        for i in range(count):
            out.write(f"[Store{i:05d}]\nType=Type{i:05d}\nName=Store{i:05d}\n"
                      f"Params=<file>/data/{i}.csv</file>\nProtected=NO\n\n")


def check_export(output, count):
    # The generated store types and stores, in order, each store listed by its store type; exits
    # naming the first that is not.
    document = json.loads(output)
    types, stores = document["storetypes"], document["stores"]
    if len(types) != count or len(stores) != count:
        sys.exit(f"zolcfg exported {len(types)} store types and {len(stores)} stores, not {count}")
    for i, (store_type, store) in enumerate(zip(types, stores)):
        if store_type["name"] != f"Type{i:05d}" or store_type["storedefinitions"] != [f"Store{i:05d}"]:
            sys.exit(f"store type {i} exported as {store_type['name']} {store_type['storedefinitions']}")
        if store["storetype"] != f"Type{i:05d}" or len(store_type["filefilters"]) != 3:
            sys.exit(f"store {i} exported as {store}")
