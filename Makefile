# Short names for the usual commands; CMake presets do the work. `make deps` installs what the
# build needs; every other target only builds and runs. CI builds with warnings as errors.
.PHONY: deps build example test sanitize tsan fuzz bench windows windows-test clean

EXAMPLE_DIR := build/example
WERROR ?= $(if $(CI),ON,OFF)

# `make deps windows` installs what the Windows build needs as well.
deps:
	@tools/install-deps $(if $(filter windows windows-test,$(MAKECMDGOALS)),windows)

build:
	cmake --preset default -DBRIEFING_WERROR=$(WERROR) >/dev/null
	cmake --build --preset default

# Assembles the bundled example mission (its source asks for the dump) into build/example/.
example: build
	@mkdir -p $(EXAMPLE_DIR)
	@cp examples/mission.b $(EXAMPLE_DIR)/mission.b
	@rm -f $(EXAMPLE_DIR)/mission.bRF
	build/default/assembler/drevolt $(EXAMPLE_DIR)/mission.b
	@echo

test: build
	ctest --preset default

sanitize:
	cmake --preset sanitize -DBRIEFING_WERROR=$(WERROR) >/dev/null
	cmake --build --preset sanitize
	ctest --preset sanitize

# The threaded code's tests (reading ahead, shared work, the background writer, the language
# server's analyses, the studio's server, the programs as processes) under ThreadSanitizer.
tsan:
	cmake --preset tsan -DBRIEFING_WERROR=$(WERROR) >/dev/null
	cmake --build --preset tsan
	ctest --preset tsan

fuzz:
	cmake --preset fuzz -DBRIEFING_WERROR=$(WERROR) >/dev/null
	cmake --build --preset fuzz

bench: build
	@for b in build/default/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The six programs for 64-bit Windows in build/windows, and their zip beside them.
windows:
	cmake --preset windows -DBRIEFING_WERROR=$(WERROR) >/dev/null
	cmake --build --preset windows
	cd build/windows && cpack -G ZIP --config CPackConfig.cmake >/dev/null && ls briefing-tools-*-win64.zip

# The whole test suite with the Windows programs, under Wine; their outputs are compared with
# the Linux build's.
windows-test: build windows
	ctest --preset windows

clean:
	rm -rf build
