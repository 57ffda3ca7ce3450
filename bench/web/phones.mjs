#!/usr/bin/env node
// Phones keeping their pages up to date against a running `servora --serve`, at the pages' own rhythm,
// and what they cost the server.
//
//   node bench/web/phones.mjs --port P --table TOKEN --attempts PREFIX --server-pid PID
//        [--phones 200] [--seconds 60] [--progress-ms 4000] [--availability-ms 10000]
//
// Each phone is its own loopback address (127.0.2.1 and up) with one keep-alive connection, as a browser
// holds one: it asks "/order/progress" of its own order (attempt token PREFIX + 1 .. PREFIX + phones)
// every `progress-ms`, as the tracking page does, and "/order/availability" of the table every
// `availability-ms` with the ETag of its last answer, as an open menu does. Starts are spread over the
// first period so that the phones do not ask in step. The server's CPU time is read from /proc over the
// whole run (after a warm-up of one availability period) and given as a share of one core, beside the
// same share measured idle for 10 s before the phones start. Target: under 5 % of one core.
import http from 'node:http';
import fs from 'node:fs';

const options = {};
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 2) {
    if (!args[i].startsWith('--') || args[i + 1] === undefined)
        fail(`bad argument: ${args[i]}`);
    options[args[i].slice(2)] = args[i + 1];
}
const port = Number(options.port);
const table = options.table;
const prefix = options.attempts;
const serverPid = options['server-pid'];
if (!port || !table || !prefix || !serverPid)
    fail('--port, --table, --attempts and --server-pid are required');
const phoneCount = Number(options.phones ?? 200);
const seconds = Number(options.seconds ?? 60);
const progressMs = Number(options['progress-ms'] ?? 4000);
const availabilityMs = Number(options['availability-ms'] ?? 10000);
const clockTicks = 100; // USER_HZ on Linux

function fail(message) {
    console.error(message);
    process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The server's CPU time so far, in seconds.
function serverCpuSeconds() {
    const stat = fs.readFileSync(`/proc/${serverPid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / clockTicks;
}

async function cpuShare(ms) {
    const cpu = serverCpuSeconds();
    const at = process.hrtime.bigint();
    await sleep(ms);
    const elapsed = Number(process.hrtime.bigint() - at) / 1e9;
    return (100 * (serverCpuSeconds() - cpu)) / elapsed;
}

const stats = {
    progress: { count: 0, statuses: {}, latencies: [] },
    availability: { count: 0, statuses: {}, latencies: [] },
    failures: 0,
};
let counting = false;

function get(agent, localAddress, path, headers) {
    return new Promise((resolve) => {
        const started = process.hrtime.bigint();
        const request = http.get({ host: '127.0.0.1', port, path, agent, localAddress, headers }, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => resolve({
                status: response.statusCode,
                etag: response.headers.etag,
                ms: Number(process.hrtime.bigint() - started) / 1e6,
            }));
        });
        request.setTimeout(10000, () => request.destroy(new Error('timeout')));
        request.on('error', () => resolve(null));
    });
}

function record(kind, answer) {
    if (!counting)
        return;
    if (!answer) {
        stats.failures++;
        return;
    }
    const s = stats[kind];
    s.count++;
    s.statuses[answer.status] = (s.statuses[answer.status] ?? 0) + 1;
    s.latencies.push(answer.ms);
}

let running = true;
async function phone(index) {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const localAddress = `127.0.2.${1 + (index % 250)}`;
    const progressPath = `/order/progress?attempt=${encodeURIComponent(prefix + (index + 1))}`;
    const availabilityPath = `/order/availability?table=${encodeURIComponent(table)}`;
    let etag;
    let nextProgress = Date.now() + Math.random() * progressMs;
    let nextAvailability = Date.now() + Math.random() * availabilityMs;
    while (running) {
        const now = Date.now();
        const wait = Math.min(nextProgress, nextAvailability) - now;
        if (wait > 0) {
            await sleep(wait);
            continue;
        }
        if (nextProgress <= nextAvailability) {
            nextProgress += progressMs;
            record('progress', await get(agent, localAddress, progressPath, { Accept: 'application/json' }));
        } else {
            nextAvailability += availabilityMs;
            const headers = { Accept: 'application/json', 'Accept-Encoding': 'gzip' };
            if (etag)
                headers['If-None-Match'] = etag;
            const answer = await get(agent, localAddress, availabilityPath, headers);
            if (answer && answer.status === 200)
                etag = answer.etag;
            record('availability', answer);
        }
    }
    agent.destroy();
}

function percentile(values, p) {
    if (!values.length)
        return NaN;
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const idle = await cpuShare(10000);
const phones = Array.from({ length: phoneCount }, (_, index) => phone(index));
await sleep(availabilityMs); // every phone has started and holds its ETag
counting = true;
const busy = await cpuShare(seconds * 1000);
counting = false;
running = false;
await Promise.all(phones);

const describe = (kind) => {
    const s = stats[kind];
    const statuses = Object.entries(s.statuses).map(([status, n]) => `${n} x ${status}`).join(', ');
    return `${s.count} requests (${(s.count / seconds).toFixed(1)}/s; ${statuses}), ` +
        `p50 ${percentile(s.latencies, 50).toFixed(2)} ms, p99 ${percentile(s.latencies, 99).toFixed(2)} ms`;
};
console.log(`${phoneCount} phones, ${seconds} s: progress every ${progressMs} ms, availability every ${availabilityMs} ms`);
console.log(`/order/progress: ${describe('progress')}`);
console.log(`/order/availability: ${describe('availability')}`);
if (stats.failures)
    console.log(`failed requests: ${stats.failures}`);
console.log(`server CPU idle: ${idle.toFixed(2)} % of one core`);
console.log(`server CPU with the phones: ${busy.toFixed(2)} % of one core (target < 5 %): ${busy < 5 ? 'PASS' : 'FAIL'}`);
