# Short names for the usual commands; CMake presets do the work.
.PHONY: deps build example test sanitize fuzz bench clean

EXAMPLE_DIR := build/example

deps:
	@tools/install-deps

build: deps
	cmake --preset default -DBRIEFING_WERROR=ON >/dev/null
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

sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize
	ctest --preset sanitize

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

bench: build
	@for b in build/default/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build
