# Inputs the fuzzer once found faults with: some tests here translate them as the tool does.
target_compile_definitions(${name} PRIVATE MORVANE_FUZZ_REGRESSIONS="${PROJECT_SOURCE_DIR}/fuzz/regressions")
