'use strict';
// The service's page: live values over server-sent events, the chart from the history
// command, and the commands the service allows. No build step, no outside script.

const TEXTS = {
  pl: {
    title: 'Monitor pracy KELVOR II', password: 'Hasło', login: 'Zaloguj', logout: 'Wyloguj',
    wrongPassword: 'Błędne hasło', tooMany: 'Za dużo błędnych haseł, spróbuj za %1 s',
    temperature: 'Temperatura', temperatureAlarm: 'Alarm temperatury', phAlarm: 'Alarm pH',
    drift: 'Odchyłka zegara', day: 'Dzień', night: 'Noc', chart: 'Wykres',
    hour: '1 godzina', dayRange: '1 dzień', week: '1 tydzień', all: 'Wszystko',
    noData: 'Brak danych ze sterownika', noDataFor: 'Brak danych ze sterownika od %1 s',
    connected: 'Połączono, bez alarmów',
    clock: 'Synchronizuj zegar', read: 'Zapisz kopię ustawień', send: 'Wyślij ustawienia z pliku do sterownika',
    running: 'Trwa…', done: 'Gotowe', busy: 'Sterownik jest zajęty innym poleceniem',
    failed: 'Nie udało się: %1', loading: 'Wczytywanie historii z usługi…',
    historyFailed: 'Historia z usługi niedostępna: %1', rows: 'Pomiary: %1', time: 'Czas',
    temperatureAxis: 'Temperatura [°C]',
    outputs: ['Grzałka', 'Wiatrak', 'CO2', 'Pompka', 'LED', 'Ośw. A', 'Ośw. B', 'Timer 1', 'Timer 2', 'Timer 3'],
    other: 'English'
  },
  en: {
    title: 'KELVOR II Monitor', password: 'Password', login: 'Log in', logout: 'Log out',
    wrongPassword: 'Wrong password', tooMany: 'Too many wrong passwords, try again in %1 s',
    temperature: 'Temperature', temperatureAlarm: 'Temperature alarm', phAlarm: 'pH alarm',
    drift: 'Clock drift', day: 'Day', night: 'Night', chart: 'Chart',
    hour: '1 hour', dayRange: '1 day', week: '1 week', all: 'Everything',
    noData: 'No data from the controller', noDataFor: 'No data from the controller for %1 s',
    connected: 'Connected, no alarms',
    clock: 'Sync clock', read: 'Back up settings', send: 'Send settings from a file to the controller',
    running: 'Running…', done: 'Done', busy: 'The controller is busy with another command',
    failed: 'Failed: %1', loading: 'Loading the history from the service…',
    historyFailed: 'History from the service unavailable: %1', rows: 'Samples: %1', time: 'Time',
    temperatureAxis: 'Temperature [°C]',
    outputs: ['Heater', 'Fan', 'CO2', 'Pump', 'LED', 'Light A', 'Light B', 'Timer 1', 'Timer 2', 'Timer 3'],
    other: 'Polski'
  }
};
const OUTPUT_KEYS = ['heater', 'fan', 'co2', 'pump', 'led', 'lighting_a', 'lighting_b', 'timer_1', 'timer_2', 'timer_3'];
const STALE_AFTER = 10000;

const $ = (id) => document.getElementById(id);
let language = chooseLanguage();
let lastFrame = 0;
let lastState = null;
let events = null;
let range = 86400000;
let history = null;

function chooseLanguage() {
  const kept = localStorage.getItem('kelvor-language');
  if (kept === 'pl' || kept === 'en') return kept;
  for (const l of navigator.languages || [navigator.language]) {
    if (/^pl\b/i.test(l)) return 'pl';
    if (/^en\b/i.test(l)) return 'en';
  }
  return 'en';
}
function t(key, arg) {
  const text = TEXTS[language][key] ?? key;
  return arg === undefined ? text : text.replace('%1', arg);
}
function applyLanguage() {
  document.documentElement.lang = language;
  for (const e of document.querySelectorAll('[data-text]')) e.textContent = t(e.dataset.text);
  $('language').textContent = t('other');
  document.title = t('title');
  renderOutputs();
  if (lastState) render(lastState);
  updateStale();
  drawChart();
}

async function call(path, options = {}) {
  const response = await fetch(path, Object.assign({ credentials: 'same-origin' }, options));
  let body = null;
  try { body = await response.json(); } catch (e) { body = null; }
  return { status: response.status, body, headers: response.headers };
}

async function start() {
  const info = await call('/api/info');
  if (info.status === 401) return showLogin();
  $('login').hidden = true;
  $('main').hidden = false;
  $('logout').hidden = !(info.body && info.body.login);
  $('name').textContent = info.body ? info.body.name : '';
  const allowed = (info.body && info.body.commands) || [];
  let any = false;
  for (const e of document.querySelectorAll('[data-command]')) {
    e.hidden = !allowed.includes(e.dataset.command);
    any = any || !e.hidden;
  }
  $('commands').hidden = !any;
  listen();
  loadHistory();
}

function showLogin() {
  if (events) events.close();
  events = null;
  $('main').hidden = true;
  $('logout').hidden = true;
  $('login').hidden = false;
  $('password').focus();
}

async function login(event) {
  event.preventDefault();
  $('loginButton').disabled = true;
  const body = new URLSearchParams({ password: $('password').value });
  const answer = await call('/login', { method: 'POST', body });
  $('loginButton').disabled = false;
  $('password').value = '';
  if (answer.status === 200) {
    $('loginError').textContent = '';
    return start();
  }
  $('loginError').textContent = answer.status === 429
    ? t('tooMany', answer.headers.get('Retry-After') || '?') : t('wrongPassword');
}

async function logout() {
  await call('/logout', { method: 'POST' });
  showLogin();
}

function listen() {
  if (events) events.close();
  events = new EventSource('/api/events');
  events.addEventListener('state', (e) => {
    lastFrame = Date.now();
    render(JSON.parse(e.data));
    updateStale();
  });
  events.onerror = async () => {
    // A session that ended (logged out elsewhere, the service restarted) asks for a login.
    const info = await call('/api/info');
    if (info.status === 401) showLogin();
  };
}

function renderOutputs() {
  const list = $('outputs');
  list.textContent = '';
  OUTPUT_KEYS.forEach((key, i) => {
    const li = document.createElement('li');
    li.id = 'output-' + key;
    li.textContent = t('outputs')[i];
    if (lastState && lastState[key] === 'on') li.className = 'on';
    list.appendChild(li);
  });
}

function render(state) {
  lastState = state;
  $('temperature').textContent = state.temperature ?? '--.-';
  $('ph').textContent = state.ph ?? '-.--';
  const tAlarm = state.temperature_alarm === 'on';
  const pAlarm = state.ph_alarm === 'on';
  $('temperatureAlarm').classList.toggle('on', tAlarm);
  $('phAlarm').classList.toggle('on', pAlarm);
  $('temperatureBox').classList.toggle('on', tAlarm);
  $('phBox').classList.toggle('on', pAlarm);
  for (const key of OUTPUT_KEYS) {
    const li = $('output-' + key);
    if (li) li.classList.toggle('on', state[key] === 'on');
  }
  $('dayNight').textContent = state.day_night === 'night' ? t('night') : state.day_night === 'day' ? t('day') : '';
  $('controllerClock').textContent = (state.weekday || '---') + ' ' + (state.controller_time || '--:--:--');
  const drift = state.clock_drift;
  $('drift').textContent = drift === null || drift === undefined ? '–' : (drift > 0 ? '+' : '') + drift + ' s';
}

function updateStale() {
  const age = lastFrame ? Date.now() - lastFrame : Infinity;
  const stale = age > STALE_AFTER;
  $('display').classList.toggle('stale', stale);
  $('status').textContent = !lastFrame ? t('noData') : stale ? t('noDataFor', Math.floor(age / 1000)) : '';
}

async function runCommand(name, payload) {
  const buttons = document.querySelectorAll('#commands button');
  buttons.forEach((b) => { b.disabled = true; });
  $('commandResult').textContent = t('running');
  try {
    const answer = await call('/api/command/' + name, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(payload)
    });
    const result = answer.body || {};
    if (result.result === 'ok') {
      $('commandResult').textContent = t('done');
      if (name === 'read' && result.settings) download(result.settings);
    } else if (result.result === 'busy') {
      $('commandResult').textContent = t('busy');
    } else {
      $('commandResult').textContent = t('failed', result.reason || answer.status);
    }
    return result;
  } finally {
    buttons.forEach((b) => { b.disabled = false; });
  }
}

// The settings file's bytes are the text's characters, one byte each, as the configurator writes them.
function download(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const now = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  a.download = `kelvor-${now.getFullYear()}${pad(now.getMonth() + 1)}${pad(now.getDate())}-${pad(now.getHours())}${pad(now.getMinutes())}.kvr`;
  document.body.appendChild(a);
  a.click();
  setTimeout(() => { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
}

async function sendFile() {
  const file = $('sendFile').files[0];
  $('sendFile').value = '';
  if (!file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  await runCommand('send', { settings: text });
}

// The chart: the history command's answer drawn as given, alarm periods shaded.
async function loadHistory() {
  for (const b of document.querySelectorAll('[data-range]')) b.classList.toggle('active', Number(b.dataset.range) === range);
  $('chartStatus').textContent = t('loading');
  const points = Math.max(10, Math.min(2000, Math.round($('chart').clientWidth || 800)));
  const query = new URLSearchParams({ points });
  if (range) {
    const to = new Date();
    query.set('from', new Date(to.getTime() - range).toISOString());
    query.set('to', to.toISOString());
  }
  const answer = await call('/api/history?' + query);
  if (answer.status === 401) return showLogin();
  if (!answer.body || answer.body.result !== 'ok') {
    $('chartStatus').textContent = t('historyFailed', (answer.body && answer.body.reason) || answer.status);
    return;
  }
  history = decodeHistory(answer.body);
  $('chartStatus').textContent = t('rows', answer.body.rows);
  drawChart();
}

function decodeSeries(series, from) {
  const out = [];
  let at = from;
  for (let i = 0; i < series.t.length; ++i) {
    at += series.t[i];
    if (series.v[i] !== null) out.push([at, series.v[i]]);
  }
  return out;
}
function decodeHistory(body) {
  const from = Date.parse(body.from);
  const to = Date.parse(body.to);
  return {
    from, to, points: body.points,
    temperature: decodeSeries(body.temperature, from),
    ph: decodeSeries(body.ph, from),
    alarms: body.alarms.map(([a, b]) => [from + a, from + b])
  };
}

function niceRange(values, minimumSpan) {
  if (!values.length) return [0, 1];
  let lo = Math.min(...values);
  let hi = Math.max(...values);
  if (hi - lo < minimumSpan) { const mid = (hi + lo) / 2; lo = mid - minimumSpan / 2; hi = mid + minimumSpan / 2; }
  const pad = (hi - lo) * 0.08;
  return [lo - pad, hi + pad];
}

function drawChart() {
  const canvas = $('chart');
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth || 800;
  const height = canvas.clientHeight || 320;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, width, height);
  g.font = '11px "DejaVu Sans", sans-serif';
  const left = 44, right = width - 40, top = 18, bottom = height - 26;
  g.strokeStyle = '#c5ccd6';
  g.strokeRect(left, top, right - left, bottom - top);
  if (!history) return;
  const span = Math.max(1, history.to - history.from);
  const x = (ms) => left + (ms - history.from) / span * (right - left);
  g.fillStyle = 'rgba(198, 40, 40, 0.18)';
  for (const [a, b] of history.alarms) g.fillRect(x(a), top, Math.max(1, x(b) - x(a)), bottom - top);
  const [tLo, tHi] = niceRange(history.temperature.map((p) => p[1]), 1);
  const [pLo, pHi] = niceRange(history.ph.map((p) => p[1]), 0.2);
  const line = (points, lo, hi, colour) => {
    g.strokeStyle = colour;
    g.lineWidth = 1.5;
    g.beginPath();
    points.forEach(([ms, v], i) => {
      const px = x(ms), py = bottom - (v - lo) / (hi - lo) * (bottom - top);
      if (i) g.lineTo(px, py); else g.moveTo(px, py);
    });
    g.stroke();
  };
  line(history.temperature, tLo, tHi, '#d84315');
  line(history.ph, pLo, pHi, '#1565c0');
  g.fillStyle = '#5b6675';
  for (let i = 0; i <= 4; ++i) {
    const y = bottom - i / 4 * (bottom - top);
    g.textAlign = 'right';
    g.fillStyle = '#d84315';
    g.fillText((tLo + i / 4 * (tHi - tLo)).toFixed(1), left - 4, y + 4);
    g.textAlign = 'left';
    g.fillStyle = '#1565c0';
    g.fillText((pLo + i / 4 * (pHi - pLo)).toFixed(2), right + 4, y + 4);
  }
  g.fillStyle = '#5b6675';
  g.textAlign = 'center';
  const day = 86400000;
  for (let i = 0; i <= 4; ++i) {
    const ms = history.from + i / 4 * span;
    const d = new Date(ms);
    const pad = (n) => String(n).padStart(2, '0');
    const text = span <= day ? `${pad(d.getHours())}:${pad(d.getMinutes())}`
      : span <= 8 * day ? `${pad(d.getDate())}.${pad(d.getMonth() + 1)} ${pad(d.getHours())}:${pad(d.getMinutes())}`
        : `${pad(d.getDate())}.${pad(d.getMonth() + 1)}.${d.getFullYear()}`;
    g.fillText(text, x(ms), bottom + 16);
  }
  g.textAlign = 'left';
  g.fillStyle = '#d84315';
  g.fillText(t('temperatureAxis'), left, 12);
  g.textAlign = 'right';
  g.fillStyle = '#1565c0';
  g.fillText('pH', right, 12);
}

document.addEventListener('DOMContentLoaded', () => {
  $('login').addEventListener('submit', login);
  $('logout').addEventListener('click', logout);
  $('language').addEventListener('click', () => {
    language = language === 'pl' ? 'en' : 'pl';
    localStorage.setItem('kelvor-language', language);
    applyLanguage();
  });
  $('clockButton').addEventListener('click', () => runCommand('clock', {}));
  $('readButton').addEventListener('click', () => runCommand('read', {}));
  $('sendFile').addEventListener('change', sendFile);
  for (const b of document.querySelectorAll('[data-range]')) {
    b.addEventListener('click', () => { range = Number(b.dataset.range); loadHistory(); });
  }
  window.addEventListener('resize', drawChart);
  setInterval(updateStale, 1000);
  applyLanguage();
  start();
});
