// The counter's page of the team count. Every scan is numbered and written to
// localStorage before anything is sent; the queue goes to the workstation in
// order, and an entry leaves it only when its result has come back. The
// workstation applies each number once, so resending is always harmless.
(function () {
  'use strict';

  const PREFIXO = 'brelmok.equipe.';
  const LOTE_MAXIMO = 100;
  const ESPERA_INICIAL = 1000;
  const ESPERA_MAXIMA = 10000;
  const PRAZO_PEDIDO = 15000;      // a request hung on a dropped Wi-Fi is given up
  const MESMO_CODIGO_MS = 1500;    // the camera: a code held in view counts once
  const INTERVALO_CAMERA = 120;
  const ULTIMAS_MOSTRADAS = 30;
  const TEXTO_MAXIMO = 64;
  const FORMATOS = ['ean_13', 'ean_8', 'code_128', 'upc_a'];

  const token = new URLSearchParams(location.search).get('t') || '';
  const $ = (id) => document.getElementById(id);

  // ---- localStorage -------------------------------------------------------

  function ler(nome, padrao) {
    try {
      const v = localStorage.getItem(PREFIXO + nome);
      return v === null ? padrao : JSON.parse(v);
    } catch (e) {
      return padrao;
    }
  }

  // Throws when the storage is full or refused: the caller decides.
  function gravar(nome, valor) {
    localStorage.setItem(PREFIXO + nome, JSON.stringify(valor));
  }

  function gravarSePuder(nome, valor) {
    try { gravar(nome, valor); } catch (e) { /* only what is shown */ }
  }

  // The queue and the next number live in one item, written in one go, so
  // that no reload can see a number taken without its scan or the reverse.
  function lerFila() {
    const f = ler('fila', null);
    if (!f || !Array.isArray(f.entradas) || !Number.isInteger(f.proxima)) return { proxima: 1, entradas: [] };
    return f;
  }

  function aleatorio(bytes) {
    const b = new Uint8Array(bytes);
    crypto.getRandomValues(b);
    return btoa(String.fromCharCode.apply(null, b)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function idDispositivo() {
    let id = ler('dispositivo', '');
    if (!/^[A-Za-z0-9_-]{22,64}$/.test(id)) {
      id = aleatorio(18);  // 24 characters
      gravar('dispositivo', id);
    }
    return id;
  }

  // ---- requests -----------------------------------------------------------

  // Resolves with {status, corpo, esperarS}; rejects only when nothing came
  // back (no network, the workstation unreachable, the time-out).
  async function pedir(metodo, caminho, bearer, corpo, cabecalhos) {
    const controle = new AbortController();
    const prazo = setTimeout(() => controle.abort(), PRAZO_PEDIDO);
    try {
      const h = Object.assign({ 'Authorization': 'Bearer ' + bearer }, cabecalhos || {});
      if (corpo !== undefined) h['Content-Type'] = 'application/json';
      const r = await fetch(caminho, {
        method: metodo, headers: h, cache: 'no-store', signal: controle.signal,
        body: corpo === undefined ? undefined : JSON.stringify(corpo),
      });
      let json = null;
      try { json = await r.json(); } catch (e) { /* an answer without JSON */ }
      const esperarS = parseInt(r.headers.get('Retry-After') || '', 10);
      return { status: r.status, corpo: json, esperarS: Number.isFinite(esperarS) ? esperarS : 0 };
    } finally {
      clearTimeout(prazo);
    }
  }

  const MSG_QR_VENCIDO = 'Este código QR não vale mais: a contagem em equipe foi encerrada ou recomeçada. ' +
    'Leia o código QR que está na tela da estação.';

  function mensagemDeRecusa(r) {
    if (r.status === 401) return MSG_QR_VENCIDO;
    if (r.status === 429) return 'Muitas tentativas seguidas. Aguarde ' + Math.max(1, r.esperarS) + ' s e tente de novo.';
    if (r.corpo && typeof r.corpo.erro === 'string' && r.corpo.erro) return r.corpo.erro;
    return 'A estação recusou o pedido (erro ' + r.status + ').';
  }

  // ---- pairing ------------------------------------------------------------

  // Pairs (or re-pairs: same device, new key, its numbers go on). Resolves
  // with null on success, else the message to show.
  async function parear(nome) {
    const dispositivo = idDispositivo();
    let r;
    try {
      r = await pedir('POST', '/api/parear', token, { dispositivo: dispositivo, nome: nome });
    } catch (e) {
      return 'Sem conexão com a estação. Verifique se o aparelho está no Wi-Fi da loja e tente de novo.';
    }
    if (r.status !== 200 || !r.corpo || typeof r.corpo.chave !== 'string') return mensagemDeRecusa(r);
    // Joined through a new QR code: the workstation that knows this device's
    // numbers (a count brought back after the workstation stopped) takes the
    // queue as it is; one that does not is another count, and the old
    // scans must not land in it.
    const anterior = ler('pareamento', null);
    if (anterior && anterior.tokenNovo && !(Number.isInteger(r.corpo.proxima) && r.corpo.proxima > 1)) {
      deixarContagemAnterior();
    }
    gravar('pareamento', { dispositivo: dispositivo, chave: r.corpo.chave, nome: nome, token: token });
    const fila = lerFila();
    if (fila.entradas.length === 0 && Number.isInteger(r.corpo.proxima) && r.corpo.proxima >= 1) {
      fila.proxima = r.corpo.proxima;
      gravar('fila', fila);
    }
    receberTotais(r.corpo.totais);
    return null;
  }

  // A new team count (another pairing token): the old one's unsent scans
  // cannot go anywhere, and must not land in this one. They are kept aside
  // and the counter is told.
  function deixarContagemAnterior() {
    const fila = lerFila();
    if (fila.entradas.length) {
      const antigas = ler('descartadas', []);
      gravarSePuder('descartadas', antigas.concat(fila.entradas).slice(-1000));
      const ids = new Set(fila.entradas.map((e) => e.id));
      const ultimas = ler('ultimas', []).map((u) => ids.has(u.id)
        ? Object.assign(u, { estado: 'descartada', motivo: 'Não enviada: a contagem anterior foi encerrada' }) : u);
      gravarSePuder('ultimas', ultimas);
      avisar(fila.entradas.length + (fila.entradas.length === 1 ? ' leitura' : ' leituras') +
        ' da contagem anterior não foram enviadas e não entram nesta. Conte esses itens de novo.', 'info');
    }
    gravar('fila', { proxima: 1, entradas: [] });
    gravarSePuder('totais', null);
  }

  // ---- the queue ----------------------------------------------------------

  let enviando = false;
  let espera = ESPERA_INICIAL;
  let temporizador = 0;
  let chaveVencida = false;   // the pairing token is void: waits for a new QR code
  let semConexao = '';
  let renumerouSemAvanco = false;

  // Takes the next number and writes the scan before anything is sent.
  // False when the browser refused to store it: then nothing was taken.
  function registrar(dados) {
    const fila = lerFila();
    const entrada = Object.assign({ seq: fila.proxima, id: aleatorio(9) }, dados);
    fila.entradas.push(entrada);
    fila.proxima += 1;
    try {
      gravar('fila', fila);
    } catch (e) {
      return false;
    }
    const ultimas = ler('ultimas', []);
    ultimas.unshift({ id: entrada.id, texto: entrada.texto, acao: entrada.acao, estado: 'aguardando' });
    gravarSePuder('ultimas', ultimas.slice(0, ULTIMAS_MOSTRADAS));
    mostrar();
    enviar();
    return true;
  }

  function paraEnvio(e) {
    return e.acao ? { seq: e.seq, acao: e.acao } : { seq: e.seq, texto: e.texto };
  }

  function agendarEnvio(ms) {
    clearTimeout(temporizador);
    temporizador = setTimeout(enviar, ms);
  }

  // Pairs again under the name already given (a new key; the numbers go
  // on). True when paired.
  async function reparear(nome) {
    const erro = await parear(nome);
    if (erro === null) return true;
    if (erro === MSG_QR_VENCIDO) {
      chaveVencida = true;
      avisar(MSG_QR_VENCIDO, 'erro');
    } else {
      semConexao = erro;
    }
    return false;
  }

  // Only the key that was refused: a pairing may have replaced it meanwhile.
  function esquecerChave(p) {
    const atual = ler('pareamento', null);
    if (atual && atual.chave === p.chave) gravar('pareamento', Object.assign({}, atual, { chave: '' }));
  }

  async function enviar() {
    clearTimeout(temporizador);
    if (enviando || chaveVencida) return;
    const p = ler('pareamento', null);
    if (!p || !p.nome) return;
    const lote = lerFila().entradas.slice(0, LOTE_MAXIMO);
    if (!lote.length && p.chave) { mostrar(); return; }
    enviando = true;
    let seguir = false;
    try {
      if (!p.chave) {
        seguir = await reparear(p.nome);
      } else {
        const r = await pedir('POST', '/api/leituras', p.chave,
          { dispositivo: p.dispositivo, leituras: lote.map(paraEnvio) });
        if (r.status === 200 && r.corpo && Array.isArray(r.corpo.resultados)) {
          semConexao = '';
          seguir = receber(r.corpo, lote);
        } else if (r.status === 401) {
          // The key is gone (re-paired elsewhere, the workstation restarted).
          esquecerChave(p);
          seguir = await reparear(ler('pareamento', p).nome);
        } else {
          if (r.status === 429) espera = Math.max(espera, Math.min(ESPERA_MAXIMA, r.esperarS * 1000));
          semConexao = r.status === 409 ? 'A estação não está recebendo leituras agora; tentando de novo.'
            : mensagemDeRecusa(r) + ' Tentando de novo.';
        }
      }
    } catch (e) {
      semConexao = 'Sem conexão com a estação; tentando de novo.';
    }
    enviando = false;
    if (seguir) {
      espera = ESPERA_INICIAL;
      enviar();
    } else if (!chaveVencida) {
      agendarEnvio(espera);
      espera = Math.min(espera * 2, ESPERA_MAXIMA);
    }
    mostrar();
  }

  // Applies an answer: every entry with a result leaves the queue. True when
  // the queue moved, so the next batch goes at once.
  function receber(corpo, lote) {
    const enviados = new Set(lote.map((e) => e.seq));
    const resultados = new Map();
    for (const r of corpo.resultados) {
      if (r && Number.isInteger(r.seq) && enviados.has(r.seq)) resultados.set(r.seq, r);
    }
    const fila = lerFila();  // scans made while the batch was away are in it
    const ultimas = ler('ultimas', []);
    const porId = new Map(ultimas.map((u) => [u.id, u]));
    const restantes = [];
    let recusas = 0;
    for (const e of fila.entradas) {
      const r = resultados.get(e.seq);
      if (!r) { restantes.push(e); continue; }
      const u = porId.get(e.id);
      if (r.repetida) {
        if (u && u.estado === 'aguardando') Object.assign(u, { estado: 'ok', produto: 'Já registrada na estação' });
      } else if (r.ok) {
        if (u) Object.assign(u, { estado: 'ok', produto: r.produto, quantidade: r.quantidade, totalProduto: r.totalProduto });
      } else {
        recusas++;
        if (u) Object.assign(u, { estado: 'recusada', motivo: r.motivo || 'Leitura recusada pela estação' });
      }
    }
    const avancou = restantes.length < fila.entradas.length;
    fila.entradas = restantes;

    // 'proxima' is where the workstation goes on: it applies numbers in
    // order, so every entry below it was applied (sent again, each is
    // answered as already counted, never counted twice). When it points
    // below the first unsent entry the workstation's count went back, and
    // the unsent entries take the numbers it expects: none of them was
    // applied, so none counts twice and none is skipped.
    let renumerou = false;
    const P = corpo.proxima;
    if (Number.isInteger(P) && P >= 1) {
      if (!restantes.length) {
        fila.proxima = P;
      } else if (restantes[0].seq > P) {
        restantes.forEach((e, i) => { e.seq = P + i; });
        fila.proxima = P + restantes.length;
        renumerou = true;
      }
    }
    gravar('fila', fila);
    gravarSePuder('ultimas', ultimas);
    receberTotais(corpo.totais);
    if (recusas) alertarRecusa();
    if (avancou) { renumerouSemAvanco = false; return true; }
    if (renumerou && !renumerouSemAvanco) { renumerouSemAvanco = true; return true; }
    return false;
  }

  function receberTotais(t) {
    if (t && typeof t === 'object') gravarSePuder('totais', t);
  }

  // On opening with nothing queued: the totals and the next number.
  async function consultarEstado() {
    const p = ler('pareamento', null);
    if (!p || !p.chave) return;
    try {
      const r = await pedir('GET', '/api/estado', p.chave, undefined, { 'X-Dispositivo': p.dispositivo });
      if (r.status === 200 && r.corpo) {
        const fila = lerFila();
        if (!fila.entradas.length && !enviando && Number.isInteger(r.corpo.proxima) && r.corpo.proxima >= 1) {
          fila.proxima = r.corpo.proxima;
          gravar('fila', fila);
        }
        receberTotais(r.corpo.totais);
        mostrar();
      } else if (r.status === 401) {
        esquecerChave(p);
        enviar();
      }
    } catch (e) { /* the next send tells */ }
  }

  // ---- sound and vibration ------------------------------------------------

  let audio = null;
  function prepararAudio() {
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    try {
      if (!audio) audio = new Ctx();
      if (audio.state === 'suspended') audio.resume();
    } catch (e) { audio = null; }
  }

  function alertarRecusa() {
    try { if (navigator.vibrate) navigator.vibrate([180, 80, 180]); } catch (e) { /* not on this device */ }
    prepararAudio();
    if (!audio) return;
    try {
      const t0 = audio.currentTime;
      for (const [inicio, freq] of [[0, 880], [0.22, 440]]) {
        const osc = audio.createOscillator();
        const ganho = audio.createGain();
        osc.type = 'square';
        osc.frequency.value = freq;
        ganho.gain.setValueAtTime(0.0001, t0 + inicio);
        ganho.gain.exponentialRampToValueAtTime(0.25, t0 + inicio + 0.02);
        ganho.gain.exponentialRampToValueAtTime(0.0001, t0 + inicio + 0.2);
        osc.connect(ganho).connect(audio.destination);
        osc.start(t0 + inicio);
        osc.stop(t0 + inicio + 0.21);
      }
    } catch (e) { /* no sound here */ }
  }

  // ---- the screen ---------------------------------------------------------

  const numero = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 3 });
  const fmt = (n) => (typeof n === 'number' && Number.isFinite(n) ? numero.format(n) : '–');
  const comSinal = (n) => (typeof n === 'number' && n > 0 ? '+' : n < 0 ? '−' : '') + fmt(Math.abs(n));

  function avisar(texto, tipo) {
    const el = $('msg-contagem');
    el.textContent = texto;
    el.className = 'aviso ' + (tipo || 'erro');
    el.hidden = !texto;
  }

  function mostrarNome(nome, erro) {
    $('tela-contagem').hidden = true;
    $('tela-nome').hidden = false;
    $('quem').textContent = '';
    $('nome').value = nome || '';
    const msg = $('msg-nome');
    msg.textContent = erro || '';
    msg.hidden = !erro;
    $('nome').focus();
  }

  function mostrarContagem() {
    $('tela-nome').hidden = true;
    $('tela-contagem').hidden = false;
    mostrar();
    focar();
  }

  function mostrar() {
    const p = ler('pareamento', null);
    $('quem').textContent = p ? p.nome : '';
    const n = lerFila().entradas.length;
    const ag = $('aguardando');
    ag.textContent = n ? n + ' aguardando envio' : 'Tudo enviado';
    ag.className = 'selo' + (n ? ' espera' : '');
    const cx = $('conexao');
    cx.textContent = semConexao;
    cx.hidden = !semConexao || chaveVencida;

    const t = ler('totais', null) || {};
    $('total-dispositivo').textContent = fmt(t.dispositivo || 0);
    const leituras = t.leituras || 0;
    $('detalhe-dispositivo').textContent = fmt(leituras) + (leituras === 1 ? ' leitura' : ' leituras') +
      (t.recusadas ? ' · ' + fmt(t.recusadas) + (t.recusadas === 1 ? ' recusada' : ' recusadas') : '');
    $('total-geral').textContent = fmt(t.geral || 0);

    const lista = $('ultimas');
    lista.replaceChildren();
    for (const u of ler('ultimas', [])) {
      const li = document.createElement('li');
      li.className = u.estado + (u.estado === 'ok' && u.quantidade < 0 ? ' negativa' : '');
      const produto = document.createElement('span');
      produto.className = 'produto';
      const texto = document.createElement('span');
      texto.className = 'texto';
      const qtd = document.createElement('span');
      qtd.className = 'qtd';
      const oQue = u.acao === 'desfazer' ? 'Desfazer a última leitura' : u.texto;
      if (u.estado === 'ok') {
        produto.textContent = u.produto || oQue;
        texto.textContent = oQue;
        if (typeof u.quantidade === 'number') {
          qtd.textContent = comSinal(u.quantidade);
          if (typeof u.totalProduto === 'number') {
            const s = document.createElement('small');
            s.textContent = 'total ' + fmt(u.totalProduto);
            qtd.appendChild(s);
          }
        }
      } else if (u.estado === 'recusada' || u.estado === 'descartada') {
        produto.textContent = u.motivo;
        texto.textContent = oQue;
        qtd.textContent = u.estado === 'recusada' ? 'Recusada' : '';
      } else {
        produto.textContent = oQue;
        texto.textContent = '';
        qtd.textContent = 'aguardando';
      }
      li.append(produto, qtd, texto);
      lista.appendChild(li);
    }
  }

  function mensagemLeitura(texto) {
    $('msg-leitura').textContent = texto || '';
  }

  // The wedge scanner types into whatever has focus: keep it on the field.
  function focar() {
    if ($('tela-contagem').hidden || !$('camera').hidden) return;
    const campo = $('leitura');
    if (document.activeElement !== campo) campo.focus({ preventScroll: true });
  }

  function limpar(texto) {
    return texto.replace(/[\u0000-\u001f\u007f]/g, '').trim();
  }

  function lerTexto(bruto) {
    const texto = limpar(bruto);
    if (!texto) return true;
    if (texto.length > TEXTO_MAXIMO) {
      mensagemLeitura('Código longo demais: até ' + TEXTO_MAXIMO + ' caracteres. Confira e tente de novo.');
      return false;
    }
    if (!registrar({ texto: texto })) {
      mensagemLeitura('O navegador não conseguiu guardar esta leitura (memória cheia): ela não foi registrada.');
      return false;
    }
    mensagemLeitura('');
    return true;
  }

  // ---- the camera ---------------------------------------------------------

  let camera = null;  // { stream, ativo }
  let zxing = null;

  function carregarZxing() {
    if (window.ZXingBrowser) return Promise.resolve();
    if (!zxing) {
      zxing = new Promise((resolve, reject) => {
        const s = document.createElement('script');
        s.src = 'zxing-browser.min.js?t=' + encodeURIComponent(token);
        s.onload = () => resolve();
        s.onerror = () => { zxing = null; reject(new Error('zxing')); };
        document.head.appendChild(s);
      });
    }
    return zxing;
  }

  // A function from the video to the code in view (or null).
  async function criarDetector() {
    if ('BarcodeDetector' in window) {
      try {
        const suportados = await window.BarcodeDetector.getSupportedFormats();
        const formatos = FORMATOS.filter((f) => suportados.includes(f));
        if (formatos.length) {
          const d = new window.BarcodeDetector({ formats: formatos });
          return async (video) => {
            const achados = await d.detect(video);
            return achados.length ? achados[0].rawValue : null;
          };
        }
      } catch (e) { /* falls back to the library */ }
    }
    await carregarZxing();
    const Z = window.ZXingBrowser;
    const F = Z.BarcodeFormat;
    // 2 and 3: the library's POSSIBLE_FORMATS and TRY_HARDER hints.
    const dicas = new Map([[2, [F.EAN_13, F.EAN_8, F.CODE_128, F.UPC_A]], [3, true]]);
    const leitor = new Z.BrowserMultiFormatOneDReader(dicas);
    return async (video) => {
      try { return leitor.decode(video).getText(); } catch (e) { return null; }
    };
  }

  function mensagemCamera(texto) {
    $('msg-camera').textContent = texto;
  }

  async function abrirCamera() {
    prepararAudio();
    if (camera) return;
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
      mensagemLeitura('Este navegador não dá acesso à câmera nesta página.');
      return;
    }
    const atual = { stream: null, ativo: true, ultimo: '', vistoEm: 0, vistas: 0 };
    camera = atual;
    $('camera').hidden = false;
    $('camera').dataset.vistas = '0';
    mensagemCamera('Abrindo a câmera…');
    let detectar;
    try {
      atual.stream = await navigator.mediaDevices.getUserMedia({
        audio: false, video: { facingMode: { ideal: 'environment' }, width: { ideal: 1280 }, height: { ideal: 720 } },
      });
      if (!atual.ativo) { fecharCamera(atual); return; }
      const video = $('video');
      video.srcObject = atual.stream;
      await video.play();
      detectar = await criarDetector();
    } catch (e) {
      const negado = e && (e.name === 'NotAllowedError' || e.name === 'SecurityError');
      fecharCamera(atual);
      mensagemLeitura(negado ? 'O acesso à câmera foi negado. Permita a câmera para esta página nas configurações do navegador.'
        : e && e.message === 'zxing' ? 'Não foi possível carregar o leitor de códigos. Recarregue a página.'
          : 'Não foi possível abrir a câmera.');
      return;
    }
    mensagemCamera('Aponte para o código de barras');
    const passo = async () => {
      if (!atual.ativo) return;
      let codigo = null;
      try { codigo = await detectar($('video')); } catch (e) { codigo = null; }
      if (!atual.ativo) return;
      if (codigo) vistoPelaCamera(atual, codigo);
      setTimeout(passo, INTERVALO_CAMERA);
    };
    passo();
  }

  // The same code seen again within 1.5 s of its last sighting is the same
  // reading: a code held in front of the camera counts once.
  function vistoPelaCamera(atual, codigo) {
    const agora = performance.now();
    const mesmo = codigo === atual.ultimo && agora - atual.vistoEm < MESMO_CODIGO_MS;
    atual.ultimo = codigo;
    atual.vistoEm = agora;
    atual.vistas += 1;
    $('camera').dataset.vistas = String(atual.vistas);
    if (mesmo) return;
    // "12x" typed before opening the camera counts a pack of what it reads.
    const campo = $('leitura');
    const pacote = /^\s*\d+\s*[xX]\s*$/.test(campo.value) ? campo.value.replace(/\s/g, '') : '';
    if (lerTexto(pacote + codigo)) campo.value = '';
    mensagemCamera('Lido: ' + pacote + codigo);
    const mira = $('mira');
    mira.classList.add('leu');
    setTimeout(() => mira.classList.remove('leu'), 350);
    try { if (navigator.vibrate) navigator.vibrate(40); } catch (e) { /* not on this device */ }
  }

  function fecharCamera(qual) {
    const atual = qual || camera;
    if (atual) {
      atual.ativo = false;
      if (atual.stream) atual.stream.getTracks().forEach((t) => t.stop());
    }
    if (!qual || qual === camera) {
      camera = null;
      $('video').srcObject = null;
      $('camera').hidden = true;
      focar();
    }
  }

  // ---- start --------------------------------------------------------------

  function ligarEventos() {
    $('form-nome').addEventListener('submit', async (ev) => {
      ev.preventDefault();
      prepararAudio();
      const nome = $('nome').value.replace(/[\u0000-\u001f\u007f]/g, '').trim();
      if (!nome) { mostrarNome('', 'Digite seu nome para começar.'); return; }
      const botao = $('comecar');
      botao.disabled = true;
      botao.textContent = 'Conectando…';
      let erro;
      try { erro = await parear(nome); } catch (e) { erro = 'O navegador não conseguiu guardar os dados deste aparelho.'; }
      botao.disabled = false;
      botao.textContent = 'Começar';
      if (erro) { mostrarNome(nome, erro); return; }
      chaveVencida = false;
      mostrarContagem();
      enviar();
    });

    $('form-leitura').addEventListener('submit', (ev) => {
      ev.preventDefault();
      prepararAudio();
      const campo = $('leitura');
      if (lerTexto(campo.value)) campo.value = '';
      focar();
    });

    $('botao-desfazer').addEventListener('click', () => {
      prepararAudio();
      if (!registrar({ acao: 'desfazer' })) mensagemLeitura('O navegador não conseguiu guardar o pedido (memória cheia).');
      focar();
    });
    $('botao-camera').addEventListener('click', abrirCamera);
    $('fechar-camera').addEventListener('click', () => fecharCamera());
    $('trocar-nome').addEventListener('click', () => {
      const p = ler('pareamento', null);
      mostrarNome(p ? p.nome : '');
    });

    $('leitura').addEventListener('blur', () => setTimeout(() => {
      const a = document.activeElement;
      if (!a || a === document.body || a.tagName === 'BUTTON') focar();
    }, 0));
    document.addEventListener('visibilitychange', () => { if (!document.hidden) { focar(); enviar(); } });
    window.addEventListener('online', () => { espera = ESPERA_INICIAL; enviar(); });
    window.addEventListener('storage', (ev) => { if (ev.key && ev.key.startsWith(PREFIXO)) mostrar(); });
  }

  function iniciar() {
    $('carregando').hidden = true;
    ligarEventos();
    const p = ler('pareamento', null);
    if (!token && !(p && p.nome)) {
      mostrarNome('', 'Abra esta página pelo código QR que aparece na tela da estação.');
      $('comecar').disabled = true;
      return;
    }
    if (!p || !p.nome) { mostrarNome(''); return; }
    if (token && p.token !== token) {
      // A new QR code: joined under the name already given; whether the
      // queue belongs to it is the pairing's to say.
      gravar('pareamento', Object.assign({}, p, { chave: '', token: token, tokenNovo: true }));
      mostrarContagem();
      enviar();
      return;
    }
    mostrarContagem();
    if (lerFila().entradas.length) enviar(); else consultarEstado();
  }

  // Two tabs of the page on one device share its storage: only one numbers
  // scans at a time. A reload waits the instant the old page takes to go.
  function comTrava(fn) {
    if (!navigator.locks || !navigator.locks.request) { fn(); return; }
    const aviso = setTimeout(() => {
      $('carregando').textContent = 'A contagem está aberta em outra aba deste aparelho. Feche a outra aba para continuar aqui.';
    }, 1500);
    let iniciada = false;
    navigator.locks.request(PREFIXO + 'pagina', () => {
      clearTimeout(aviso);
      iniciada = true;
      fn();
      return new Promise(() => {});  // held while the page lives
    }).catch(() => { clearTimeout(aviso); if (!iniciada) fn(); });
  }

  comTrava(iniciar);
})();
