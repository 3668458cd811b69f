# Entry points: `make run` builds and starts Vellumark, `make test` builds everything and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -Wno-dev >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/vellumark $(ARGS)

test: build
	@scripts/run-tests $(BUILD)

clean:
	rm -rf $(BUILD)
