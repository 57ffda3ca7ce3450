#!/usr/bin/env node
// Hostile clients against a running `servora --serve`, as a phone on the venue's Wi-Fi would try it, and
// the time an honest phone (another loopback address) waits meanwhile.
//
//   node bench/web/attack.mjs slowloris --port P --table TOKEN [--idle 1000] [--slow 500]
//        [--from ADDRESS | --attackers N] [--seconds 8] [--server-pid PID]
//     Keeps `idle` connections that send nothing and `slow` connections that trickle their request
//     headers one byte at a time, never ending them; a connection the server closes is opened again a
//     second later. Then a normal GET "/order" from 127.0.0.2 every half second: target < 100 ms.
//   node bench/web/attack.mjs flood --port P --table TOKEN --product ID [--flood 128] [--seconds 6]
//        [--from ADDRESS] [--server-pid PID]
//     `flood` keep-alive connections from one address post manual checkouts without pause; meanwhile
//     another phone (127.0.0.2, 127.0.0.3, ...) posts one checkout at a time: target < 1 s each.
//   node bench/web/attack.mjs noread --port P --table TOKEN [--clients 1000] [--attackers 50]
//        [--path /order?table=TOKEN] [--seconds 8] [--server-pid PID]
//     `clients` keep-alive connections pipeline GET requests as fast as the server reads them and never
//     read an answer (a connection the server drops is opened again a second later); then a normal GET
//     "/order" from 127.0.0.2 every half second: target < 100 ms. With --server-pid, the server's peak
//     resident memory over the attack: target < 200 MiB.
//
// Attackers use the address given by `--from` (default 127.0.0.1; the server does not count its own
// computer's loopback connections against the per-address cap, so a hostile phone is better played from
// the machine's network address), or 127.0.1.1 ... 127.0.1.N with `--attackers N` (many phones). With
// `--server-pid` it also reports the server's CPU share and resident memory over the attack, and the
// connects the kernel dropped because a listen queue was full (a count for the whole machine). Prints one
// line per figure and "PASS"/"FAIL" against the target; the exit status is 0 when the harness ran,
// whatever the verdict (the shell script reports it).
import http from 'node:http';
import net from 'node:net';
import crypto from 'node:crypto';
import fs from 'node:fs';

const [scenario, ...rest] = process.argv.slice(2);
const options = {};
for (let i = 0; i < rest.length; i += 2) {
    if (!rest[i].startsWith('--') || rest[i + 1] === undefined)
        fail(`bad argument: ${rest[i]}`);
    options[rest[i].slice(2)] = rest[i + 1];
}
const host = options.host ?? '127.0.0.1';
const port = Number(options.port);
const table = options.table;
if (!port || !table)
    fail('--port and --table are required');
const seconds = Number(options.seconds ?? (scenario === 'flood' ? 6 : 8));
const attackerCount = Math.max(1, Number(options.attackers ?? 1));
const attackerFrom = options.from ?? '127.0.0.1';
const attackerAddress = (index) => (attackerCount === 1 ? attackerFrom : `127.0.1.${1 + (index % attackerCount)}`);
const attackersText = attackerCount === 1 ? attackerFrom : `${attackerCount} addresses`;
const orderPath = `/order?table=${encodeURIComponent(table)}`;
const serverPid = options['server-pid'];

// The server's CPU time (ms) and resident memory (MiB) from /proc, when --server-pid names it.
function serverUsage() {
    if (!serverPid)
        return null;
    try {
        // Fields after the command name in parentheses: state is the 3rd, utime and stime the 14th and 15th.
        const stat = fs.readFileSync(`/proc/${serverPid}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const ticks = Number(fields[11]) + Number(fields[12]);
        const rss = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${serverPid}/status`, 'utf8'));
        return { cpuMs: ticks * 10, at: Date.now(), rssMiB: rss ? Number(rss[1]) / 1024 : NaN,
            overflows: listenOverflows() };
    } catch {
        return null; // the server is gone
    }
}

// The kernel's count of connections dropped because a listen queue was full (whole machine), or NaN.
function listenOverflows() {
    try {
        const lines = fs.readFileSync('/proc/net/netstat', 'utf8').split('\n').filter((l) => l.startsWith('TcpExt:'));
        const names = lines[0].split(/\s+/);
        return Number(lines[1].split(/\s+/)[names.indexOf('ListenOverflows')]);
    } catch {
        return NaN;
    }
}

// "server: 85 % of a core, 40 MiB resident" between two readings.
function usageText(before, after) {
    if (!before || !after)
        return serverPid ? 'server: gone' : '';
    const share = (100 * (after.cpuMs - before.cpuMs)) / Math.max(1, after.at - before.at);
    return `server: ${share.toFixed(0)} % of a core, ${before.rssMiB.toFixed(0)} -> ${after.rssMiB.toFixed(0)} MiB resident, `
        + `${after.overflows - before.overflows} connects dropped by full listen queues`;
}

function fail(message) {
    console.error(`attack.mjs: ${message}`);
    process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN;
}

// One request on a connection of its own from `localAddress`; resolves with the status, the body and
// the time to the last byte, or with an error text (refused, reset, time-out).
function timedRequest({ localAddress, method = 'GET', path, body, headers = {}, timeoutMs = 5000 }) {
    return new Promise((resolve) => {
        const started = process.hrtime.bigint();
        const elapsed = () => Number(process.hrtime.bigint() - started) / 1e6;
        let settled = false;
        const settle = (result) => {
            if (!settled) {
                settled = true;
                resolve({ ms: elapsed(), ...result });
            }
        };
        const request = http.request(
            { host, port, method, path, localAddress, agent: false, headers: { Connection: 'close', ...headers } },
            (response) => {
                const chunks = [];
                response.on('data', (chunk) => chunks.push(chunk));
                response.on('end', () => settle({ status: response.statusCode, body: Buffer.concat(chunks).toString() }));
                response.on('error', (error) => settle({ error: error.code ?? error.message }));
            });
        // A whole-request timer: a connect the server never accepts would otherwise wait for the kernel's
        // SYN retries (about two minutes).
        const timer = setTimeout(() => {
            settle({ error: `no answer within ${timeoutMs} ms` });
            request.destroy();
        }, timeoutMs);
        request.on('close', () => clearTimeout(timer));
        request.on('error', (error) => settle({ error: error.code ?? error.message }));
        request.end(body);
    });
}

function report(label, samples, targetMs) {
    const times = samples.filter((s) => s.ok).map((s) => s.ms);
    const failures = samples.filter((s) => !s.ok);
    const worst = times.length ? Math.max(...times) : NaN;
    const pass = failures.length === 0 && worst < targetMs;
    const ms = (value) => (Number.isNaN(value) ? 'n/a' : `${value.toFixed(1)} ms`);
    console.log(`${label}: ${samples.length} requests, median ${ms(median(times))}, `
        + `slowest ${ms(worst)}, ${failures.length} failed`
        + (failures.length ? ` (${[...new Set(failures.map((f) => f.why))].join(', ')})` : '')
        + ` -> ${pass ? 'PASS' : 'FAIL'} (target < ${targetMs} ms)`);
    return pass;
}

// ---- slowloris: idle sockets plus headers trickled byte by byte --------------------------------------

async function slowloris() {
    const idleCount = Number(options.idle ?? 1000);
    const slowCount = Number(options.slow ?? 500);
    const stats = { opened: 0, closedByServer: 0, connectFailures: 0, open: 0 };
    const slowSockets = new Map(); // socket -> { pending: the header line being sent, sent: its bytes sent }
    let stopping = false;

    function keep(index, slow) {
        if (stopping)
            return;
        const socket = net.connect({ host, port, localAddress: attackerAddress(index) });
        let connected = false;
        const connectTimer = setTimeout(() => socket.destroy(), 5000); // a connect the server never completes
        socket.on('connect', () => {
            connected = true;
            clearTimeout(connectTimer);
            stats.opened++;
            stats.open++;
            if (slow) {
                slowSockets.set(socket,
                    { pending: Buffer.from(`GET ${orderPath} HTTP/1.1\r\nHost: ${host}:${port}\r\n`), sent: 0, lines: 0 });
            }
        });
        socket.on('data', () => {}); // an answer (408, 400, 503...) is read and ignored
        socket.on('error', () => {});
        socket.on('close', () => {
            clearTimeout(connectTimer);
            slowSockets.delete(socket);
            if (connected) {
                stats.open--;
                if (!stopping)
                    stats.closedByServer++;
            } else {
                stats.connectFailures++;
            }
            setTimeout(() => keep(index, slow), 1000);
        });
    }

    // One byte per slow connection per tick; after the request line and Host, padding header lines forever.
    const trickle = setInterval(() => {
        for (const [socket, state] of slowSockets) {
            if (state.sent >= state.pending.length) {
                state.pending = Buffer.from(`X-Pad-${++state.lines}: ${'a'.repeat(8)}\r\n`);
                state.sent = 0;
            }
            socket.write(state.pending.subarray(state.sent, state.sent + 1));
            state.sent++;
        }
    }, 100);

    // Open in batches so the listen queue is not what refuses them.
    for (let i = 0; i < idleCount + slowCount; i += 100) {
        for (let j = i; j < Math.min(i + 100, idleCount + slowCount); ++j)
            keep(j, j >= idleCount);
        await sleep(50);
    }
    const usageBefore = serverUsage();
    await sleep(1500);
    console.log(`attack open: ${stats.open} of ${idleCount} idle + ${slowCount} slowloris connections `
        + `from ${attackersText}`);

    // A GET every half second for `seconds` (at least four).
    const samples = [];
    const until = Date.now() + seconds * 1000;
    while (samples.length < 4 || Date.now() < until) {
        const result = await timedRequest({ localAddress: '127.0.0.2', path: orderPath, timeoutMs: 3000 });
        const ok = !result.error && result.status === 200 && result.body.includes('</html>');
        samples.push({ ok, ms: result.ms, why: result.error ?? `status ${result.status}` });
        await sleep(500);
    }
    console.log(`attack during the measure: ${stats.open} open, ${stats.opened} opened in all, `
        + `${stats.closedByServer} closed by the server, ${stats.connectFailures} connects failed; `
        + usageText(usageBefore, serverUsage()));
    const pass = report('honest GET /order from 127.0.0.2 under the slowloris', samples, 100);

    stopping = true;
    clearInterval(trickle);
    for (const socket of slowSockets.keys())
        socket.destroy();
    return pass;
}

// ---- clients that send requests and never read the answers ----------------------------------------

async function noread() {
    const clientCount = Number(options.clients ?? 1000);
    const path = options.path ?? orderPath;
    const request = Buffer.from(`GET ${path} HTTP/1.1\r\nHost: ${host}:${port}\r\n\r\n`);
    const burst = Buffer.concat(Array(64).fill(request));
    const sockets = new Set();
    let connected = 0;
    let closedByServer = 0;
    let stopping = false;
    let peakRss = 0;
    const sample = () => {
        const usage = serverUsage();
        if (usage)
            peakRss = Math.max(peakRss, usage.rssMiB);
    };
    const sampler = setInterval(sample, 200);

    function open(index) {
        if (stopping)
            return;
        const socket = net.connect({ host, port, localAddress: attackerAddress(index) });
        sockets.add(socket);
        socket.pause(); // never read: what the server sends stays in the socket buffers
        const send = () => {
            // Requests go out as long as the server reads them; when it stops, so do we.
            while (!stopping && socket.write(burst)) { /* keep writing */ }
        };
        socket.on('connect', () => {
            connected++;
            send();
        });
        socket.on('drain', send);
        socket.on('error', () => {});
        socket.on('close', () => {
            sockets.delete(socket);
            if (stopping)
                return;
            closedByServer++;
            setTimeout(() => open(index), 1000);
        });
    }

    const usageBefore = serverUsage();
    for (let i = 0; i < clientCount; i += 100) {
        for (let j = i; j < Math.min(i + 100, clientCount); ++j)
            open(j);
        await sleep(100);
    }
    await sleep(3000); // every buffer fills
    console.log(`noread: ${clientCount} connections from ${attackersText} pipelining GET ${path} without reading`
        + ` (${connected} opened so far)`);

    const samples = [];
    const until = Date.now() + seconds * 1000;
    while (samples.length < 4 || Date.now() < until) {
        const result = await timedRequest({ localAddress: '127.0.0.2', path: orderPath, timeoutMs: 3000 });
        const ok = !result.error && result.status === 200 && result.body.includes('</html>');
        samples.push({ ok, ms: result.ms, why: result.error ?? `status ${result.status}` });
        await sleep(500);
    }
    sample();
    const usageAfter = serverUsage();
    clearInterval(sampler);
    console.log(`noread during the measure: ${connected} opened in all, ${closedByServer} closed by the server; `
        + usageText(usageBefore, usageAfter));
    const pass = report('honest GET /order from 127.0.0.2 beside clients that never read', samples, 100);
    if (serverPid) {
        const memoryPass = peakRss < 200;
        console.log(`server peak resident memory: ${peakRss.toFixed(0)} MiB -> ${memoryPass ? 'PASS' : 'FAIL'}`
            + ' (target < 200 MiB)');
    }
    stopping = true;
    for (const socket of sockets)
        socket.destroy();
    return pass;
}

// ---- checkout flood from one address ------------------------------------------------------------------

const formKey = () => crypto.randomBytes(16).toString('hex');
const checkoutBody = (product) => `qty_${product}=1&form_key=${formKey()}`;
const checkoutPath = `/order/manual-confirm?table=${encodeURIComponent(table)}`;
const formHeaders = { 'Content-Type': 'application/x-www-form-urlencoded', Origin: `http://${host}:${port}` };
// The result page of a written attempt shows its "PAY-" reference; a refusal shows none.
const attemptWritten = (body) => /PAY-\d+-\d+/.test(body);

async function flood() {
    const product = options.product;
    if (!product)
        fail('--product is required');
    const connections = Number(options.flood ?? 128);
    const statuses = new Map();
    let written = 0;
    let failures = 0;
    let stopping = false;
    const agents = new Map();
    const agentFor = (address) => {
        if (!agents.has(address))
            agents.set(address, new http.Agent({ keepAlive: true, maxSockets: connections, localAddress: address }));
        return agents.get(address);
    };

    async function loop(index) {
        const agent = agentFor(attackerAddress(index));
        while (!stopping) {
            const answer = await new Promise((resolve) => {
                const body = checkoutBody(product);
                const request = http.request({ host, port, method: 'POST', path: checkoutPath, agent,
                    headers: { ...formHeaders, 'Content-Length': Buffer.byteLength(body) } }, (response) => {
                    const chunks = [];
                    response.on('data', (chunk) => chunks.push(chunk));
                    response.on('end', () => resolve({ status: response.statusCode, body: Buffer.concat(chunks).toString() }));
                    response.on('error', () => resolve({ error: true }));
                });
                const timer = setTimeout(() => request.destroy(), 30000);
                request.on('close', () => clearTimeout(timer));
                request.on('error', () => resolve({ error: true }));
                request.end(body);
            });
            if (answer.error) {
                failures++;
                await sleep(100);
                continue;
            }
            statuses.set(answer.status, (statuses.get(answer.status) ?? 0) + 1);
            if (attemptWritten(answer.body))
                written++;
        }
    }

    const loops = [];
    for (let i = 0; i < connections; ++i)
        loops.push(loop(i));
    const usageBefore = serverUsage();
    await sleep(2000); // the queue fills

    const samples = [];
    const rounds = Math.max(3, Math.round(seconds / 1.5));
    for (let i = 0; i < rounds; ++i) {
        const body = checkoutBody(product);
        const result = await timedRequest({ localAddress: `127.0.0.${2 + i}`, method: 'POST', path: checkoutPath,
            body, headers: { ...formHeaders, 'Content-Length': Buffer.byteLength(body) }, timeoutMs: 20000 });
        const ok = !result.error && result.status === 200 && attemptWritten(result.body);
        samples.push({ ok, ms: result.ms, why: result.error ?? (result.status === 200 ? 'no attempt written' : `status ${result.status}`) });
        await sleep(1000);
    }
    stopping = true;
    const usage = usageText(usageBefore, serverUsage());
    const answered = [...statuses.values()].reduce((a, b) => a + b, 0);
    console.log(`flood: ${connections} connections from ${attackersText}, ${answered} answers `
        + `(${[...statuses].map(([s, n]) => `${n}x${s}`).join(', ') || 'none'}), ${written} attempts written, `
        + `${failures} failed requests; ${usage}`);
    const pass = report('honest checkout from another address under the flood', samples, 1000);
    for (const agent of agents.values())
        agent.destroy();
    return pass;
}

const runs = { slowloris, flood, noread };
if (!runs[scenario])
    fail('usage: attack.mjs slowloris|flood|noread --port P --table TOKEN [...]');
await runs[scenario]();
process.exit(0);
