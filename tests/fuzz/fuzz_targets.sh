# Sourced by the fuzz scripts: the targets (one per tests/fuzz/fuzz_<name>.cpp) and the
# dictionary option of one (tests/fuzz/<name>.dict where it exists).
fuzz_targets() {
    for source in "$root"/tests/fuzz/fuzz_*.cpp; do
        basename "$source" .cpp
    done
}
fuzz_dictionary_option() {
    dict=$root/tests/fuzz/${1#fuzz_}.dict
    if [ -f "$dict" ]; then
        echo "-dict=$dict"
    fi
}
